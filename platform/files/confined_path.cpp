/*
 * Decides whether paths lie inside a root by comparing resolved paths as text, and splits paths
 * into folder and remainder. existingPartInside climbs with parentFolder until something exists,
 * resolves that with realPath and leaves the verdict to isInside.
 */
#include "platform/files/confined_path.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace lorvane {

std::optional<std::string> realPath(const std::string& path) {
    const std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr),
                                                          std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

bool isInside(const std::string& root, const std::string& path) {
    if (root == "/") {
        return !path.empty() && path.front() == '/';
    }
    // The character after the prefix must be a slash: with root "/srv/a", "/srv/a/b" is inside but
    // "/srv/ab" is not.
    return path.size() >= root.size() && path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

bool existingPartInside(const std::string& root, const std::string& path) {
    std::string part = path;
    while (true) {
        struct stat status;
        // lstat also finds a link that leads nowhere, so the climb stops at it instead of passing
        // over it to its parent.
        if (::lstat(part.c_str(), &status) == 0) {
            const auto real = realPath(part);
            return real && isInside(root, *real);
        }
        if (part.size() <= root.size() || part == "/" || part == ".") {
            return false;  // not even the root exists
        }
        part = parentFolder(part);
    }
}

std::string relativeTo(const std::string& root, const std::string& path) {
    if (root == "/") {
        return path == "/" ? std::string() : path;
    }
    return path.substr(root.size());
}

std::string parentFolder(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace lorvane
