#pragma once

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace lorvane {

class Database;

// How the shell asks for the application password before it shows a locked folder.
class FolderLockPrompt {
  public:
    virtual ~FolderLockPrompt() = default;

    virtual bool isLocked(const std::string& folder) = 0;
    // Asks over `window`; `accepted` runs once the password is right. Without `cancellable` the
    // request cannot be escaped.
    virtual void requestPassword(QWidget* window, bool cancellable,
                                 std::function<void()> accepted) = 0;
};

// Until the password screen is wired in: the lock state comes from the store, and a request is
// granted at once.
class UnguardedFolderLockPrompt : public FolderLockPrompt {
  public:
    explicit UnguardedFolderLockPrompt(std::shared_ptr<Database> database)
        : database_(std::move(database)) {}

    bool isLocked(const std::string& folder) override;
    void requestPassword(QWidget* window, bool cancellable,
                         std::function<void()> accepted) override;

  private:
    std::shared_ptr<Database> database_;
};

}  // namespace lorvane
