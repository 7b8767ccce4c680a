/*
 * Orders folder entries and builds one from a single stat call, leaving its analysed record unset.
 */
#include "library/file_item.h"

#include <sys/stat.h>

#include "text/natural_order.h"

namespace lorvane {

bool fileItemLess(const FileItem& a, const FileItem& b) {
    if (a.isDir != b.isDir) {
        return a.isDir;
    }
    return naturalLess(a.filename, b.filename);
}

FileItem fileItemAtPath(const std::string& folder, const std::string& name) {
    FileItem item;
    item.filename = name;
    item.path = folder + "/" + name;
    struct stat status {};
    // When stat fails, as for a dangling link, the item is still returned, as a file of size 0.
    if (::stat(item.path.c_str(), &status) == 0) {
        item.isDir = S_ISDIR(status.st_mode);
        if (!item.isDir) {
            item.size = static_cast<uint64_t>(status.st_size);
        }
    }
    return item;
}

}  // namespace lorvane
