#include "app/folder_lock_prompt.h"

#include "library/database.h"

namespace lorvane {

bool UnguardedFolderLockPrompt::isLocked(const std::string& folder) {
    return database_ && database_->isPasswordFolder(folder);
}

void UnguardedFolderLockPrompt::requestPassword(QWidget*, bool, std::function<void()> accepted) {
    accepted();
}

}  // namespace lorvane
