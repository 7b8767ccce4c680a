#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/media_file.h"

namespace lorvane {

// One entry of a folder list. Names and paths are the file system's bytes, whatever their
// encoding; they are decoded only to be shown.
struct FileItem {
    std::string filename;  // last path component
    std::string path;      // absolute
    bool isDir = false;
    bool isPasswordFolder = false;  // folders only
    uint64_t size = 0;              // files only, from the file's attributes
    // The item's record once its analysis has finished; shared with every other holder.
    std::shared_ptr<MediaFile> mediaFile;
};

// Folders before files; otherwise names in natural order (numbers by value, the locale's
// collation).
bool fileItemLess(const FileItem& a, const FileItem& b);

// The item for `path`, with its kind and size read from the file system (a symbolic link counts
// as what it points to).
FileItem fileItemAtPath(const std::string& folder, const std::string& name);

}  // namespace lorvane
