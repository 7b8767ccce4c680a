#include "library/backup_attribute.h"

#include <sys/xattr.h>

#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace lorvane {

namespace {

constexpr char kExcluded[] = "false";
constexpr size_t kExcludedSize = sizeof(kExcluded) - 1;

// Errors are left alone: ENOTSUP (no user attributes here), EPERM (links and special files
// take none), ENODATA (nothing to remove), ENOENT (gone meanwhile).
void markItem(const std::filesystem::path& item, bool includedInBackup) {
    const char* path = item.c_str();
    if (includedInBackup) {
        lremovexattr(path, kBackupAttributeName);
        return;
    }
    char value[kExcludedSize + 1];
    const ssize_t size = lgetxattr(path, kBackupAttributeName, value, sizeof(value));
    if (size == static_cast<ssize_t>(kExcludedSize) &&
        std::memcmp(value, kExcluded, kExcludedSize) == 0) {
        return;  // already marked: spares the item a change of its status time
    }
    lsetxattr(path, kBackupAttributeName, kExcluded, kExcludedSize, 0);
}

}  // namespace

bool updateBackupAttribute(const std::string& documents, bool includedInBackup,
                           const std::function<bool()>& isCancelled) {
    // Folders still to read; one open at a time, however deep the tree.
    std::vector<std::filesystem::path> folders{documents};
    while (!folders.empty()) {
        const std::filesystem::path folder = std::move(folders.back());
        folders.pop_back();
        std::error_code error;
        for (std::filesystem::directory_iterator items(folder, error), end; !error && items != end;
             items.increment(error)) {
            if (isCancelled && isCancelled()) {
                return false;
            }
            const std::filesystem::path& item = items->path();
            markItem(item, includedInBackup);
            std::error_code typeError;
            // The link's own type: a link to a folder is not descended into.
            if (items->symlink_status(typeError).type() == std::filesystem::file_type::directory) {
                folders.push_back(item);
            }
        }
    }
    return true;
}

}  // namespace lorvane
