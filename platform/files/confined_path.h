#pragma once

#include <optional>
#include <string>

namespace lorvane {

// Paths that must stay inside a root folder. Names are never trusted by their letters alone:
// the real path (links followed) of the part that exists is what must lie inside. Links that
// stay inside the root are allowed.

// The real path of `path`, links followed; nothing when it does not exist or loops.
std::optional<std::string> realPath(const std::string& path);

// Whether the real path `path` is the real path `root` or below it.
bool isInside(const std::string& root, const std::string& path);

// Whether the real path of the longest existing part of `path` lies inside the real path
// `root`. A link on the way that leads nowhere or round in a circle counts as outside.
bool existingPartInside(const std::string& root, const std::string& path);

// `path` (a real path inside `root`) as seen from `root`: "" for the root itself, else "/a/b".
std::string relativeTo(const std::string& root, const std::string& path);

// The folder that holds `path` ("/" for "/a", "." for a bare name).
std::string parentFolder(const std::string& path);

}  // namespace lorvane
