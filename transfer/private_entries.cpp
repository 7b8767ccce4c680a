/*
 * Decides for each entry of one folder whether a listing leaves it out, using a lock answer
 * obtained once at construction.
 */
#include "transfer/private_entries.h"

#include <dirent.h>

#include "platform/files/confined_path.h"

namespace lorvane {

// Each later member is computed from earlier ones, so the declaration order matters. The lock
// store is held by reference and must outlive the object.
PrivateEntries::PrivateEntries(const FolderLocks& locks, std::string root, std::string folder)
    : locks_(locks),
      root_(std::move(root)),
      folder_(std::move(folder)),
      relative_(relativeTo(root_, folder_)),
      holdsLocked_(locks_.holdsLocked && locks_.holdsLocked(relative_)) {}

bool PrivateEntries::hides(const std::string& name, unsigned char type) const {
    if (type != DT_DIR && type != DT_REG) {
        return reachesPrivate(locks_, root_, folder_ + "/" + name);
    }
    if (type == DT_REG) {
        return false;  // only folders are locked, and the folder itself is not private
    }
    // The staging folder is hidden by name only directly under the root, where relative_ is empty.
    if (relative_.empty() && name == kStagingFolderName) {
        return true;
    }
    return holdsLocked_ && locks_.isLocked && locks_.isLocked(relative_ + "/" + name);
}

}  // namespace lorvane
