#include "transfer/document_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/files/confined_path.h"
#include "transfer/display_name.h"
#include "transfer/request_parameters.h"

namespace lorvane {

namespace {

std::vector<std::string> components(const std::string& clientPath) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= clientPath.size()) {
        auto end = clientPath.find('/', start);
        if (end == std::string::npos) {
            end = clientPath.size();
        }
        const std::string part = clientPath.substr(start, end - start);
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return parts;
}

bool fits(const std::string& folder, const std::string& name) {
    return name.size() <= NAME_MAX && folder.size() + 1 + name.size() < PATH_MAX;
}

}  // namespace

PathResolution resolveDocumentPath(const std::string& root, const std::string& clientPath,
                                   bool findShownItem) {
    PathResolution result;
    DocumentPath& place = result.path;
    place.reported = root + "/" + clientPath;
    const auto fail = [&result](PathProblem problem) {
        result.problem = problem;
        return result;
    };
    if (!fullPath(root, clientPath)) {
        return fail(PathProblem::invalid);
    }
    const auto documents = realPath(root);
    if (!documents) {
        return fail(PathProblem::folderMissing);
    }
    place.documents = place.folder = *documents;
    auto parts = components(clientPath);
    bool renamed = false;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (!fits(place.folder, parts[i])) {
            return fail(PathProblem::invalid);
        }
        struct stat status;
        if (lstat((place.folder + "/" + parts[i]).c_str(), &status) != 0) {
            const int error = errno;
            if (error != ENOENT && error != ENOTDIR) {
                return fail(PathProblem::invalid);
            }
            const auto stored =
                error == ENOENT ? storedNameShownAs(place.folder, parts[i]) : std::nullopt;
            if (!stored) {
                return fail(PathProblem::folderMissing);
            }
            parts[i] = *stored;
            renamed = true;
            if (lstat((place.folder + "/" + parts[i]).c_str(), &status) != 0) {
                return fail(PathProblem::folderMissing);
            }
        }
        if (S_ISDIR(status.st_mode)) {
            // A folder that is no link: its real path is the real folder plus its name. Asking
            // realpath would walk the whole path again at every level.
            place.folder += (place.folder == "/" ? "" : "/") + parts[i];
            continue;
        }
        const auto real = realPath(place.folder + "/" + parts[i]);
        if (!real) {
            // A link that leads nowhere or round in a circle leads to no place that can be
            // checked.
            const bool missing = (errno == ENOENT || errno == ENOTDIR) && !S_ISLNK(status.st_mode);
            return fail(missing ? PathProblem::folderMissing : PathProblem::invalid);
        }
        if (!isInside(*documents, *real)) {
            return fail(PathProblem::invalid);
        }
        if (stat(real->c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            return fail(PathProblem::folderMissing);
        }
        place.folder = *real;
    }
    if (!parts.empty()) {
        place.name = parts.back();
        if (!fits(place.folder, place.name)) {
            return fail(PathProblem::invalid);
        }
        struct stat status;
        if (lstat(place.path().c_str(), &status) != 0) {
            if (errno != ENOENT) {
                return fail(PathProblem::invalid);
            }
            if (findShownItem) {
                if (const auto stored = storedNameShownAs(place.folder, place.name)) {
                    place.name = parts.back() = *stored;
                    renamed = true;
                }
            }
        }
    }
    if (renamed) {
        place.reported = root + "/" + (clientPath.rfind('/', 0) == 0 ? "/" : "");
        for (std::size_t i = 0; i < parts.size(); ++i) {
            place.reported += (i > 0 ? "/" : "") + parts[i];
        }
    }
    return result;
}

bool itemExists(const DocumentPath& path) {
    struct stat status;
    return lstat(path.path().c_str(), &status) == 0;
}

FollowResult followInside(const DocumentPath& path, std::string& target) {
    const auto real = realPath(path.path());
    if (!real) {
        return errno == ENOENT ? FollowResult::nowhere : FollowResult::outside;
    }
    if (!isInside(path.documents, *real)) {
        return FollowResult::outside;
    }
    target = *real;
    return FollowResult::inside;
}

}  // namespace lorvane
