#pragma once

#include <string>
#include <vector>

namespace lorvane {

class Database;

// What the folder lists do to the file system. Paths are bytes; every operation reports an
// errno value (0 on success) and never throws.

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
// A file's new name: `base` plus the old name's extension, with no trailing dot when there was
// none.
std::string renamedFileName(const std::string& oldName, const std::string& base);

// Renames without ever replacing an existing item (EEXIST when the target is taken).
int renameNoReplace(const std::string& from, const std::string& to);
// One folder, without intermediate folders.
int createFolder(const std::string& path);
// A file, or a folder with everything in it.
int removeFromDisk(const std::string& path);

// The first locked folder on the way from `documents` down to `folder` (both included), or
// empty. Opening something deep inside a locked folder must ask for the password too.
std::string lockedFolderOnPath(Database& database, const std::string& documents,
                               const std::string& folder);

}  // namespace lorvane
