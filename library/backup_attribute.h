#pragma once

#include <functional>
#include <string>

namespace lorvane {

// The freedesktop mark of an item that backups leave out, when it holds "false".
inline constexpr char kBackupAttributeName[] = "user.xdg.robots.backup";

// Marks every item below `documents` (files, folders, hidden ones; not `documents` itself) as
// left out of backups, or removes the mark when `includedInBackup`. Links are never followed,
// so nothing outside is touched; the links themselves cannot carry the mark. A failure (no
// extended attributes on the file system, a link, a special file, an item gone meanwhile) skips
// that item only. `isCancelled` is asked before each item. False when the walk was cancelled.
bool updateBackupAttribute(const std::string& documents, bool includedInBackup,
                           const std::function<bool()>& isCancelled = {});

}  // namespace lorvane
