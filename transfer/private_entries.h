#pragma once

#include <string>

#include "platform/files/folder_locks.h"

namespace lorvane {

// Which entries of one listed folder stay hidden, asking the lock store as little as it can:
// once whether anything at or below the folder is locked (in most folders nothing is), then
// only for the folders among its entries when something is. Entries that are links, or whose
// kind the directory does not tell, are followed and checked whole.
class PrivateEntries {
  public:
    // `folder` is the real path of a folder inside the real path `root` that is not private
    // itself.
    PrivateEntries(const FolderLocks& locks, std::string root, std::string folder);

    // Whether the entry `name` of the folder, of kind `type` (a dirent d_type), is hidden.
    bool hides(const std::string& name, unsigned char type) const;

  private:
    const FolderLocks& locks_;
    const std::string root_;
    const std::string folder_;
    const std::string relative_;  // the folder relative to the root: "" or "/A/B"
    bool holdsLocked_ = false;
};

}  // namespace lorvane
