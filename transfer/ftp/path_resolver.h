#pragma once

#include <string>
#include <string_view>

namespace lorvane::ftp {

// Maps the names clients send onto the served folder. A client sees the folder as "/": names
// are joined to the working directory and normalised without looking at the disk ("." goes,
// ".." stops at "/"), so no name leads above the root by its letters. Links are then checked
// on the disk: the real path of whatever part of a path exists must lie inside the folder.
class PathResolver {
  public:
    // `root` is the served folder's real path (no links, no trailing slash unless it is "/").
    PathResolver(std::string root, bool allowDotFiles);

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

    // Whether an entry found in a listing may be shown: a link must resolve inside the folder.
    bool visible(const std::string& realPath) const;

    static std::string normalize(std::string_view workingDirectory, std::string_view name);
    const std::string& root() const { return root_; }

  private:
    bool inside(const std::string& realPath) const;
    // The real path of the longest existing part of `path` lies inside; a link found on the
    // way that cannot be resolved counts as outside.
    bool existingPartInside(const std::string& path) const;

    const std::string root_;
    const bool allowDotFiles_;
};

}  // namespace lorvane::ftp
