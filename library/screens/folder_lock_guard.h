#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "library/screens/password_controller.h"

class QWidget;

namespace lorvane {

class Database;
class PasswordOverlay;

// The lock flow of one folder list: locking and unlocking its folder, opening a locked subfolder,
// the check when the list appears inside a locked folder, and actions on items that are or hold
// a locked folder. Each asks for the password over the list first.
class FolderLockGuard : private PasswordControllerDelegate {
  public:
    FolderLockGuard(QWidget* screen, std::shared_ptr<Database> database, std::string documents,
                    std::string path);
    // The password screen lives in the window, not in the list: it must not outlive its
    // delegate (a list popped from under it by a key of the window).
    ~FolderLockGuard() override;
    FolderLockGuard(const FolderLockGuard&) = delete;
    FolderLockGuard& operator=(const FolderLockGuard&) = delete;

    // The folder was locked or unlocked.
    std::function<void(bool locked)> onLockChanged;
    // A subfolder may open (its password, if any, was given).
    std::function<void(const std::string& folder)> onOpenFolder;

    bool isLocked() const { return locked_; }
    // Locks or unlocks the folder once the password is given (or first chosen).
    void toggleLock();
    void openFolder(const std::string& folder);
    // Runs `action` at once, or once the password is given when one of `paths` is a locked
    // folder or holds one: deleting, moving or renaming it would take the locked folder along.
    void afterPasswordFor(const std::vector<std::string>& paths, std::function<void()> action);
    // Asks for the password when the folder is, or is inside, a locked folder.
    void checkOnAppearing();
    void dismiss();

  private:
    enum class Purpose { ToggleLock, OpenFolder, CheckOnAppearing, RunAction };

    void present(Purpose purpose, bool cancelButton);
    void setLocked(bool locked);
    void dismissPasswordController(PasswordController& controller) override;
    void passwordAcceptedForPasswordController(PasswordController& controller) override;
    void passwordControllerSetPassword(PasswordController& controller,
                                       const std::string& password) override;

    QWidget* const screen_;
    const std::shared_ptr<Database> database_;
    const std::string documents_;
    const std::string path_;
    bool locked_ = false;
    QPointer<PasswordOverlay> overlay_;
    Purpose purpose_ = Purpose::ToggleLock;
    std::function<void()> actionAfterPassword_;
    std::string folderToOpen_;
};

}  // namespace lorvane
