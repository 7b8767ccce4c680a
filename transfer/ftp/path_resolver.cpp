#include "transfer/ftp/path_resolver.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace lorvane::ftp {

namespace {

bool realPathOf(const std::string& path, std::string& real) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) {
        return false;
    }
    real = buffer;
    return true;
}

std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

PathResolver::PathResolver(std::string root, bool allowDotFiles)
    : root_(std::move(root)), allowDotFiles_(allowDotFiles) {}

std::string PathResolver::normalize(std::string_view workingDirectory, std::string_view name) {
    std::string joined;
    if (name.empty() || name.front() != '/') {
        joined.append(workingDirectory).push_back('/');
    }
    joined.append(name);
    std::vector<std::string_view> parts;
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
    if (name.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) {
        result.problem = Problem::BadName;
        return result;
    }
    result.virtualPath = normalize(workingDirectory, name);
    if (!allowDotFiles_ && result.virtualPath.find("/.") != std::string::npos) {
        result.problem = Problem::DotFile;
        return result;
    }
    result.realPath = result.virtualPath == "/" ? root_
                      : root_ == "/"            ? result.virtualPath
                                                : root_ + result.virtualPath;
    const bool keepLast = links == Links::KeepLast && result.virtualPath != "/";
    if (!existingPartInside(keepLast ? parentOf(result.realPath) : result.realPath)) {
        result.problem = Problem::Outside;
    }
    return result;
}

bool PathResolver::visible(const std::string& realPath) const {
    std::string real;
    return realPathOf(realPath, real) && inside(real);
}

bool PathResolver::inside(const std::string& realPath) const {
    if (root_ == "/") {
        return true;
    }
    return realPath.compare(0, root_.size(), root_) == 0 &&
           (realPath.size() == root_.size() || realPath[root_.size()] == '/');
}

bool PathResolver::existingPartInside(const std::string& path) const {
    std::string part = path;
    while (true) {
        struct stat status;
        if (::lstat(part.c_str(), &status) == 0) {
            std::string real;
            return realPathOf(part, real) && inside(real);
        }
        if (part.size() <= root_.size()) {
            return false;  // not even the root exists
        }
        part = parentOf(part);
    }
}

}  // namespace lorvane::ftp
