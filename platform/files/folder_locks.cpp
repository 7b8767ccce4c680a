/*
 * Answers whether a path touches a locked folder or the upload staging folder. Paths are first
 * resolved, then turned into names relative to the root, and these are put to the callbacks in
 * FolderLocks. reachesPrivate looks upwards from what a path leads to, while holdsPrivate asks
 * about an item and what lies below it.
 */
#include "platform/files/folder_locks.h"

#include <sys/stat.h>

#include "platform/files/confined_path.h"

namespace lorvane {

namespace {

bool isStaging(const std::string& relative) {
    // The added slash keeps a neighbour whose name merely starts with the staging name from
    // matching.
    const std::string staging = std::string("/") + kStagingFolderName;
    return relative == staging || relative.starts_with(staging + "/");
}

// The real path of the longest existing part of `path`.
std::optional<std::string> existingRealPath(std::string path) {
    while (true) {
        struct stat status;
        if (::lstat(path.c_str(), &status) == 0) {
            return realPath(path);
        }
        if (path == "/" || path == ".") {
            return std::nullopt;
        }
        path = parentFolder(path);
    }
}

}  // namespace

bool isPrivate(const FolderLocks& locks, const std::string& root, const std::string& path) {
    if (!isInside(root, path)) {
        return false;
    }
    const std::string relative = relativeTo(root, path);
    if (isStaging(relative)) {
        return true;
    }
    // Without a callback no folder is locked, and only staging is private.
    if (!locks.isLocked) {
        return false;
    }
    // The root, then each folder on the way down, the item itself included.
    for (std::size_t end = 0;;) {
        if (locks.isLocked(relative.substr(0, end))) {
            return true;
        }
        if (end == relative.size()) {
            return false;
        }
        end = relative.find('/', end + 1);
        if (end == std::string::npos) {
            end = relative.size();
        }
    }
}

bool reachesPrivate(const FolderLocks& locks, const std::string& root, const std::string& path) {
    const auto real = existingRealPath(path);
    return real && isPrivate(locks, root, *real);
}

bool holdsPrivate(const FolderLocks& locks, const std::string& root, const std::string& path) {
    // Only the parent is resolved and the last name is put back on, so a link as the item itself
    // is not followed.
    const auto folder = realPath(parentFolder(path));
    if (!folder) {
        return false;
    }
    const auto slash = path.rfind('/');
    const std::string item = (*folder == "/" ? "" : *folder) + "/" +
                             path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (!isInside(root, item) || item == root) {
        return false;
    }
    struct stat status;
    if (::lstat(item.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return false;
    }
    return isStaging(relativeTo(root, item)) ||
           (locks.holdsLocked && locks.holdsLocked(relativeTo(root, item)));
}

}  // namespace lorvane
