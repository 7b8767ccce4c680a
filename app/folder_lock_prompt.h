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

// The lock state comes from the store; a request shows the password screen over the whole
// window, and `accepted` runs once the stored code is typed.
class PasswordFolderLockPrompt : public FolderLockPrompt {
  public:
    explicit PasswordFolderLockPrompt(std::shared_ptr<Database> database)
        : database_(std::move(database)) {}

    bool isLocked(const std::string& folder) override;
    void requestPassword(QWidget* window, bool cancellable,
                         std::function<void()> accepted) override;

  private:
    std::shared_ptr<Database> database_;
};

}  // namespace lorvane
