#pragma once

#include <optional>
#include <string>

#include "platform/files/confined_path.h"

namespace lorvane {

// Where a client path leads on the file system. Every folder on the way, links followed, is
// the Documents folder or below it; the item itself is not followed (a link is an item).
struct DocumentPath {
    std::string documents;  // the real path of the Documents folder
    std::string folder;     // the real path of the folder that holds the item: no link in it
    std::string name;       // the item's stored name there; empty for Documents itself
    // root + "/" + the client path, with stored names in place of the shown names the client
    // used (see display_name.h): the path the owner is told about.
    std::string reported;

    std::string path() const { return name.empty() ? folder : folder + "/" + name; }
    bool isDocuments() const { return name.empty(); }
};

enum class PathProblem {
    none,
    invalid,        // "..", NUL, a name too long, or a folder on the way that leads outside
                    // Documents, nowhere or round in a circle
    folderMissing,  // a folder on the way does not exist or is not a folder
};

struct PathResolution {
    PathProblem problem = PathProblem::none;
    DocumentPath path;
};

// Resolves the client path `clientPath` below `root`. Names that do not exist are also looked
// for among the stored names shown in another form: always for the folders on the way, for the
// item itself only with `findShownItem` (for commands on existing items).
PathResolution resolveDocumentPath(const std::string& root, const std::string& clientPath,
                                   bool findShownItem);

// Whether the item exists (a link counts, wherever it leads).
bool itemExists(const DocumentPath& path);

enum class FollowResult { inside, outside, nowhere };

// The real path of what the item is when links are followed, when that is Documents or below
// it (`inside`); `outside` for a place outside Documents or one that cannot be told (a circle);
// `nowhere` for a link to nothing.
FollowResult followInside(const DocumentPath& path, std::string& target);

}  // namespace lorvane
