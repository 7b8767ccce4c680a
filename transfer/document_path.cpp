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

// Steps from `place.folder` into its folder `name`, a shown name standing for its stored name
// (then `name` becomes that and `renamed` is set). A link must lead to a folder inside Documents.
PathProblem enterFolder(DocumentPath& place, std::string& name, bool& renamed) {
    if (!fits(place.folder, name)) {
        return PathProblem::invalid;
    }
    struct stat status;
    if (lstat((place.folder + "/" + name).c_str(), &status) != 0) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR) {
            return PathProblem::invalid;
        }
        const auto stored = error == ENOENT ? storedNameShownAs(place.folder, name) : std::nullopt;
        if (!stored) {
            return PathProblem::folderMissing;
        }
        name = *stored;
        renamed = true;
        if (lstat((place.folder + "/" + name).c_str(), &status) != 0) {
            return PathProblem::folderMissing;
        }
    }
    if (S_ISDIR(status.st_mode)) {
        // A folder that is no link: its real path is the real folder plus its name. Asking
        // realpath would walk the whole path again at every level.
        place.folder += (place.folder == "/" ? "" : "/") + name;
        return PathProblem::none;
    }
    const auto real = realPath(place.folder + "/" + name);
    if (!real) {
        // A link that leads nowhere or round in a circle leads to no place that can be checked.
        const bool missing = (errno == ENOENT || errno == ENOTDIR) && !S_ISLNK(status.st_mode);
        return missing ? PathProblem::folderMissing : PathProblem::invalid;
    }
    if (!isInside(place.documents, *real)) {
        return PathProblem::invalid;
    }
    if (stat(real->c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return PathProblem::folderMissing;
    }
    place.folder = *real;
    return PathProblem::none;
}

// Names the item `name` in `place.folder`; a name that does not exist is looked for among the
// shown names with `findShownItem` (then `name` becomes the stored one and `renamed` is set).
PathProblem nameItem(DocumentPath& place, std::string& name, bool findShownItem, bool& renamed) {
    place.name = name;
    if (!fits(place.folder, place.name)) {
        return PathProblem::invalid;
    }
    struct stat status;
    if (lstat(place.path().c_str(), &status) != 0) {
        if (errno != ENOENT) {
            return PathProblem::invalid;
        }
        if (findShownItem) {
            if (const auto stored = storedNameShownAs(place.folder, place.name)) {
                place.name = name = *stored;
                renamed = true;
            }
        }
    }
    return PathProblem::none;
}

// root + "/" + the client path rebuilt from its stored names (a leading "/" kept).
std::string reportedWithStoredNames(const std::string& root, const std::string& clientPath,
                                    const std::vector<std::string>& parts) {
    std::string reported = root + "/" + (clientPath.rfind('/', 0) == 0 ? "/" : "");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        reported += (i > 0 ? "/" : "") + parts[i];
    }
    return reported;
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
        if (const auto problem = enterFolder(place, parts[i], renamed);
            problem != PathProblem::none) {
            return fail(problem);
        }
    }
    if (!parts.empty()) {
        if (const auto problem = nameItem(place, parts.back(), findShownItem, renamed);
            problem != PathProblem::none) {
            return fail(problem);
        }
    }
    if (renamed) {
        place.reported = reportedWithStoredNames(root, clientPath, parts);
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
