#include "library/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "library/database.h"

namespace lorvane {

std::vector<std::string> listFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) {
        return names;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(directory);
    return names;
}

bool isDirectory(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool isValidItemName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string nameExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return {};
    }
    return name.substr(dot + 1);
}

std::string nameWithoutExtension(const std::string& name) {
    const std::string extension = nameExtension(name);
    return extension.empty() && (name.empty() || name.back() != '.')
               ? name
               : name.substr(0, name.size() - extension.size() - 1);
}

std::string renamedFileName(const std::string& oldName, const std::string& base) {
    const std::string extension = nameExtension(oldName);
    return extension.empty() ? base : base + "." + extension;
}

int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without the flag: check, then rename. A race with another writer is
    // possible here and nowhere else.
    struct stat status {};
    if (::lstat(to.c_str(), &status) == 0) {
        return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int createFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int removeFromDisk(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(path), error);
    if (error) {
        return error.value();
    }
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? EIO : 0;
}

std::string lockedFolderOnPath(Database& database, const std::string& documents,
                               const std::string& folder) {
    if (folder != documents && !folder.starts_with(documents + "/")) {
        return {};
    }
    std::string current = documents;
    if (database.isPasswordFolder(current)) {
        return current;
    }
    std::size_t position = documents.size();
    while (position < folder.size()) {
        const std::size_t next = folder.find('/', position + 1);
        current = folder.substr(0, next);
        if (!current.ends_with("/") && database.isPasswordFolder(current)) {
            return current;
        }
        if (next == std::string::npos) {
            break;
        }
        position = next;
    }
    return {};
}

}  // namespace lorvane
