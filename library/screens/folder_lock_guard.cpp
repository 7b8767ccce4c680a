/*
 * Puts the password screen over a folder list and carries on with what was asked once the password
 * is given. A request stores its purpose, with the folder or action it concerns, and the delegate
 * callbacks at the end read them back. At most one overlay is held at a time. `onLockChanged` and
 * `onOpenFolder` are called without a check, so the owner must set both first.
 */
#include "library/screens/folder_lock_guard.h"

#include <algorithm>
#include <utility>

#include "library/database.h"
#include "library/file_operations.h"
#include "library/screens/password_overlay.h"

namespace lorvane {

// `locked_` is read through the members, not the moved-from parameters, so it must stay declared
// after `database_` and `path_`.
FolderLockGuard::FolderLockGuard(QWidget* screen, std::shared_ptr<Database> database,
                                 std::string documents, std::string path)
    : screen_(screen),
      database_(std::move(database)),
      documents_(std::move(documents)),
      path_(std::move(path)),
      locked_(database_->isPasswordFolder(path_)) {}

FolderLockGuard::~FolderLockGuard() {
    dismiss();
}

void FolderLockGuard::present(Purpose purpose, bool cancelButton) {
    if (overlay_) {
        return;
    }
    purpose_ = purpose;
    auto* controller =
        new PasswordController(database_, PasswordController::Enter, std::nullopt, cancelButton);
    controller->setDelegate(this);
    overlay_ = PasswordOverlay::present(screen_, controller);
}

void FolderLockGuard::dismiss() {
    if (overlay_) {
        overlay_->dismiss();
        // Cleared at once, as a `QPointer` becomes null by itself only when the object is
        // destroyed.
        overlay_ = nullptr;
    }
}

void FolderLockGuard::toggleLock() {
    present(Purpose::ToggleLock, true);
}

void FolderLockGuard::openFolder(const std::string& folder) {
    if (!database_->isPasswordFolder(folder)) {
        onOpenFolder(folder);
        return;
    }
    folderToOpen_ = folder;
    present(Purpose::OpenFolder, true);
}

void FolderLockGuard::afterPasswordFor(const std::vector<std::string>& paths,
                                       std::function<void()> action) {
    // Looked up in the store each time, never remembered: a lock made by another list counts.
    const bool locked = database_->hasPassword() &&
                        std::any_of(paths.begin(), paths.end(), [this](const std::string& path) {
                            // Files never ask for the password, and while no password exists the
                            // action runs without a look at the paths.
                            return isDirectory(path) && database_->holdsPasswordFolder(path);
                        });
    if (!locked) {
        action();
        return;
    }
    actionAfterPassword_ = std::move(action);
    present(Purpose::RunAction, true);
}

void FolderLockGuard::checkOnAppearing() {
    if (!lockedFolderOnPath(*database_, documents_, path_).empty()) {
        present(Purpose::CheckOnAppearing, false);
    }
}

void FolderLockGuard::setLocked(bool locked) {
    if (locked) {
        database_->addPasswordFolder(path_);
    } else {
        database_->removePasswordFolder(path_);
    }
    // The store and the flag are both up to date before the callback, which may ask `isLocked`.
    locked_ = locked;
    onLockChanged(locked);
}

void FolderLockGuard::dismissPasswordController(PasswordController&) {
    // A cancelled action is forgotten, along with whatever it captured.
    actionAfterPassword_ = nullptr;
    dismiss();
}

void FolderLockGuard::passwordAcceptedForPasswordController(PasswordController&) {
    // Taken down first, so that a callback which asks for the password again is not turned away by
    // `present`.
    dismiss();
    if (purpose_ == Purpose::ToggleLock) {
        setLocked(!locked_);
    } else if (purpose_ == Purpose::OpenFolder) {
        onOpenFolder(folderToOpen_);
    } else if (purpose_ == Purpose::RunAction && actionAfterPassword_) {
        // The member is emptied before the action runs, so the action may store a new one through
        // `afterPasswordFor`.
        std::exchange(actionAfterPassword_, nullptr)();
    }
}

void FolderLockGuard::passwordControllerSetPassword(PasswordController&,
                                                    const std::string& password) {
    database_->setPassword(password);
    dismiss();
    // `RunAction` has no branch here because `afterPasswordFor` asks only when a password already
    // exists.
    if (purpose_ == Purpose::ToggleLock) {
        // The first lock: the folder is locked with the password just chosen.
        setLocked(true);
    } else if (purpose_ == Purpose::OpenFolder) {
        onOpenFolder(folderToOpen_);
    }
}

}  // namespace lorvane
