/*
 * Turns a client's name into a path on the disk in stages: refuse bad characters, normalise by
 * letters, refuse dot files, join to the root, check links, and last divert private paths. The
 * order matters, since each later check works on the normalised path. Callers must look at
 * `problem` before using `realPath`, which is already filled in when a path is found to lie
 * outside.
 */
#include "transfer/ftp/path_resolver.h"

#include <vector>

#include "platform/files/confined_path.h"
#include "platform/files/folder_locks.h"

namespace lorvane::ftp {

namespace {

// Below the staging folder, which clients never reach, a folder nobody makes.
std::string nowhere(const std::string& root, const std::string& virtualPath) {
    return (root == "/" ? "" : root) + "/" + kStagingFolderName + "/.nowhere" + virtualPath;
}

}  // namespace

PathResolver::PathResolver(std::string root, bool allowDotFiles, FolderLocks locks)
    : root_(std::move(root)), allowDotFiles_(allowDotFiles), locks_(std::move(locks)) {}

// Working directory "/a/b" and name "../c" join to "/a/b/../c" and give "/a/c". An empty name
// gives the working directory itself, and ".." with nothing left to remove is ignored.
std::string PathResolver::normalize(std::string_view workingDirectory, std::string_view name) {
    std::string joined;
    if (name.empty() || name.front() != '/') {
        joined.append(workingDirectory).push_back('/');
    }
    joined.append(name);
    std::vector<std::string_view> parts;
    // The parts are views into `joined`, which must stay unchanged until the result is built.
    const std::string_view all(joined);
    size_t start = 0;
    while (start <= all.size()) {
        const size_t end = std::min(all.find('/', start), all.size());
        const auto part = all.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const auto part : parts) {
        result.append("/").append(part);
    }
    return result.empty() ? "/" : result;
}

PathResolver::Result PathResolver::resolve(std::string_view workingDirectory, std::string_view name,
                                           Links links) const {
    Result result;
    // The length is given because a NUL in a plain literal would end it at once.
    if (name.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) {
        result.problem = Problem::BadName;
        return result;
    }
    result.virtualPath = normalize(workingDirectory, name);
    // "." and ".." are gone by now, so "/." can only be the start of a real dot name, in the
    // working directory's part as well.
    if (!allowDotFiles_ && result.virtualPath.find("/.") != std::string::npos) {
        result.problem = Problem::DotFile;
        return result;
    }
    result.realPath = result.virtualPath == "/" ? root_
                      : root_ == "/"            ? result.virtualPath
                                                : root_ + result.virtualPath;
    // With KeepLast only the parent must lie inside, so a link pointing elsewhere can still be
    // deleted or renamed. The root is checked itself, as its parent is outside.
    const bool keepLast = links == Links::KeepLast && result.virtualPath != "/";
    if (!existingPartInside(root_, keepLast ? parentFolder(result.realPath) : result.realPath)) {
        result.problem = Problem::Outside;
    } else if (reachesPrivate(locks_, root_, result.realPath)) {
        // `problem` stays None on purpose: the caller goes on and fails as it would for a missing
        // item.
        result.realPath = nowhere(root_, result.virtualPath);
    }
    return result;
}

bool PathResolver::visible(const std::string& path) const {
    // A path that cannot be resolved, such as a broken link, counts as not visible.
    const auto real = realPath(path);
    return real && isInside(root_, *real) && !isPrivate(locks_, root_, *real);
}

bool PathResolver::holdsPrivate(const std::string& realPath) const {
    return lorvane::holdsPrivate(locks_, root_, realPath);
}

}  // namespace lorvane::ftp
