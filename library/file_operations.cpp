#include "library/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

FolderLocks folderLocks(std::shared_ptr<Database> database, const std::string& documents) {
    if (!database) {
        return {};
    }
    return {[database, documents](const std::string& relative) {
                return database->isPasswordFolder(documents + relative);
            },
            [database, documents](const std::string& relative) {
                return database->holdsPasswordFolder(documents + relative);
            }};
}

}  // namespace lorvane
