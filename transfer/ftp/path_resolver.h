#pragma once

#include <string>
#include <string_view>

#include "platform/files/folder_locks.h"
#include "transfer/private_entries.h"

namespace lorvane::ftp {

// Maps the names clients send onto the served folder. A client sees the folder as "/": names
// are joined to the working directory and normalised without looking at the disk ("." goes,
// ".." stops at "/"), so no name leads above the root by its letters. Links are then checked
// on the disk: the real path of whatever part of a path exists must lie inside the folder.
// Locked folders and what they hold are private: such a path leads to a place that does not
// exist, so that every command answers as it does for a missing item and confirms no name.
class PathResolver {
  public:
    // `root` is the served folder's real path (no links, no trailing slash unless it is "/").
    PathResolver(std::string root, bool allowDotFiles, FolderLocks locks = {});

    enum class Links {
        Follow,    // the item itself may be a link that stays inside
        KeepLast,  // the last name is taken as it is (deleting or renaming a link, creating)
    };
    enum class Problem { None, BadName, DotFile, Outside };
    struct Result {
        Problem problem = Problem::None;
        std::string virtualPath;  // "/" or "/a/b", as the client sees it
        std::string realPath;     // on the disk
    };

    Result resolve(std::string_view workingDirectory, std::string_view name, Links links) const;

    // Whether an entry found in a listing may be shown: a link must resolve inside the folder,
    // and nothing private is shown.
    bool visible(const std::string& realPath) const;
    // Whether moving or deleting the item would take a locked folder with it.
    bool holdsPrivate(const std::string& realPath) const;
    // Which entries of the folder at `folderRealPath` (a real path inside, not private) stay
    // unseen, asking the lock store once for the folder rather than once for each entry.
    PrivateEntries privateEntries(const std::string& folderRealPath) const {
        return PrivateEntries(locks_, root_, folderRealPath);
    }

    static std::string normalize(std::string_view workingDirectory, std::string_view name);
    const std::string& root() const { return root_; }

  private:
    const std::string root_;
    const bool allowDotFiles_;
    const FolderLocks locks_;
};

}  // namespace lorvane::ftp
