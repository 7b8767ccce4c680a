#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/files/file_operations.h"
#include "platform/files/folder_locks.h"

namespace lorvane {

class Database;

// What the folder lists read of the file system and how they name items. The steps that change
// files are the shared ones of platform/files/file_operations.h.

// The names in a folder, hidden ones included, in the order the file system gives them; empty
// when the folder cannot be read.
std::vector<std::string> listFolder(const std::string& folder);

bool isDirectory(const std::string& path);
// Only regular files (or links to them) are fingerprinted and analysed: opening a named pipe or a
// device would block the queue that reads it.
bool isRegularFile(const std::string& path);

// A name the user may give an item: not empty, not "." or "..", no "/".
bool isValidItemName(const std::string& name);

// The last dot-separated part of a name ("avi" for "movie.avi"), empty for "README" and for a
// dot file such as ".hidden".
std::string nameExtension(const std::string& name);
std::string nameWithoutExtension(const std::string& name);
// The part of a path after its last "/" (the whole path when it has none).
std::string lastComponent(const std::string& path);
// A file's new name: `base` plus the old name's extension, with no trailing dot when there was
// none.
std::string renamedFileName(const std::string& oldName, const std::string& base);

// The first locked folder on the way from `documents` down to `folder` (both included), or
// empty. Opening something deep inside a locked folder must ask for the password too.
std::string lockedFolderOnPath(Database& database, const std::string& documents,
                               const std::string& folder);

// The locked folders of `database` below `documents` (as the file manager names it), for the
// servers: what they check from any thread.
FolderLocks folderLocks(std::shared_ptr<Database> database, const std::string& documents);

}  // namespace lorvane
