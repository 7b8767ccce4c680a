#include "library/file_item.h"

#include <sys/stat.h>

namespace lorvane {

bool fileItemLess(const FileItem& a, const FileItem& b) {
    if (a.isDir != b.isDir) {
        return a.isDir;
    }
    return a.filename < b.filename;  // std::string compares unsigned bytes
}

FileItem fileItemAtPath(const std::string& folder, const std::string& name) {
    FileItem item;
    item.filename = name;
    item.path = folder + "/" + name;
    struct stat status {};
    if (::stat(item.path.c_str(), &status) == 0) {
        item.isDir = S_ISDIR(status.st_mode);
        if (!item.isDir) {
            item.size = static_cast<uint64_t>(status.st_size);
        }
    }
    return item;
}

}  // namespace lorvane
