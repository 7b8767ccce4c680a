#pragma once

#include <functional>
#include <string>

namespace lorvane {

// The folders of a served tree that clients of the servers never reach: folders locked with the
// application password, everything in them, and the folder where uploads are staged. Paths
// given to the checks are relative to the served root: "" for the root itself, else "/A/B".
struct FolderLocks {
    // Whether this very folder is locked.
    std::function<bool(const std::string&)> isLocked;
    // Whether this folder or any folder below it is locked.
    std::function<bool(const std::string&)> holdsLocked;
};

// The hidden folder at the root of Documents where uploads are written before they are moved
// into place: on the same file system, so that the move is a rename.
inline constexpr const char* kStagingFolderName = ".lorvane-staging";

// Whether the real path `path` (inside the real path `root`) is the staging folder, a locked
// folder or inside either.
bool isPrivate(const FolderLocks& locks, const std::string& root, const std::string& path);

// Whether whatever `path` reaches is private: the real path of its longest existing part, links
// followed (a link to a locked folder reaches it; a new name inside one is inside it).
bool reachesPrivate(const FolderLocks& locks, const std::string& root, const std::string& path);

// Whether the item at `path` (not followed when it is a link) is or holds a locked folder:
// deleting or moving it would take the locked folder with it.
bool holdsPrivate(const FolderLocks& locks, const std::string& root, const std::string& path);

}  // namespace lorvane
