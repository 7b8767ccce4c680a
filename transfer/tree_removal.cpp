#include "transfer/tree_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace lorvane {

namespace {

struct Level {
    std::string name;  // the subfolder's name in its parent
    dev_t parentDevice;
    ino_t parentInode;
};

// The names in the folder open as `folder` but "." and ".."; 0 or the errno value.
int namesIn(int folder, std::vector<std::string>& names) {
    names.clear();
    const int copy = dup(folder);
    if (copy < 0) {
        return errno;
    }
    DIR* entries = fdopendir(copy);
    if (entries == nullptr) {
        const int error = errno;
        close(copy);
        return error;
    }
    rewinddir(entries);  // the copy shares its position with `folder`
    errno = 0;
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    const int error = errno;
    closedir(entries);
    return error;
}

}  // namespace

int removeFolderContents(int folder) {
    std::vector<Level> path;  // the levels entered below `folder`
    std::vector<std::string> names;
    int current = folder;
    const auto leave = [&](int next) {
        if (current != folder) {
            close(current);
        }
        current = next;
    };
    for (;;) {
        // Files and links go at once; the first subfolder is entered, and the level listed
        // again when it is gone.
        int error = namesIn(current, names);
        std::optional<std::string> name;
        for (const auto& entry : names) {
            if (error != 0) {
                break;
            }
            if (unlinkat(current, entry.c_str(), 0) == 0 || errno == ENOENT) {
                continue;
            }
            if (errno == EISDIR) {
                name = entry;
                break;
            }
            error = errno;
        }
        if (error != 0) {
            leave(folder);
            return error;
        }
        if (name) {
            struct stat status;
            const int subfolder =
                openat(current, name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (subfolder < 0 || fstat(current, &status) != 0) {
                error = errno;
                if (subfolder >= 0) {
                    close(subfolder);
                }
                leave(folder);
                return error;
            }
            path.push_back({*name, status.st_dev, status.st_ino});
            leave(subfolder);
            continue;
        }
        if (path.empty()) {
            return 0;  // `folder` is empty
        }
        // This level is empty: go back up and remove it.
        const Level level = path.back();
        path.pop_back();
        const int parent =
            path.empty() ? folder : openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat status;
        if (parent < 0 || fstat(parent, &status) != 0 || status.st_dev != level.parentDevice ||
            status.st_ino != level.parentInode) {
            error = parent < 0 ? errno : EBUSY;
            if (parent >= 0 && parent != folder) {
                close(parent);
            }
            leave(folder);
            return error;
        }
        leave(parent);
        if (unlinkat(current, level.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            error = errno;
            leave(folder);
            return error;
        }
    }
}

}  // namespace lorvane
