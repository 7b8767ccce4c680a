#include "transfer/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <random>
#include <vector>

#include "transfer/tree_removal.h"

namespace lorvane {

namespace {

// A file descriptor closed when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_;
};

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Copies the file `from` into a hidden file beside `to`, then moves that into place without
// replacing anything.
int copyWithoutReplacing(const std::string& from, const std::string& to) {
    const Descriptor source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.valid()) {
        return errno;
    }
    std::random_device random;
    TemporaryFile copy(folderOf(to) + "/.lorvane-upload-" + std::to_string(random()) +
                       std::to_string(random()));
    {
        const Descriptor target(
            open(copy.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!target.valid()) {
            return errno;
        }
        std::vector<char> block(1 << 20);
        for (;;) {
            const auto count = read(source.get(), block.data(), block.size());
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                return errno;
            }
            if (count == 0) {
                break;
            }
            for (ssize_t written = 0; written < count;) {
                const auto n = write(target.get(), block.data() + written,
                                     static_cast<std::size_t>(count - written));
                if (n < 0 && errno != EINTR) {
                    return errno;
                }
                written += n > 0 ? n : 0;
            }
        }
        if (fsync(target.get()) != 0) {
            return errno;
        }
    }
    if (const int error = moveWithoutReplacing(copy.path(), to)) {
        return error;
    }
    copy.keep();
    unlink(from.c_str());
    return 0;
}

}  // namespace

TemporaryFile::~TemporaryFile() {
    if (!path_.empty()) {
        unlink(path_.c_str());
    }
}

int removeItem(const std::string& path) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) {
        return errno;
    }
    if (!S_ISDIR(status.st_mode)) {
        return unlink(path.c_str()) == 0 ? 0 : errno;
    }
    {
        const Descriptor folder(
            open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid()) {
            return errno;
        }
        if (const int error = removeFolderContents(folder.get())) {
            return error;
        }
    }
    return rmdir(path.c_str()) == 0 ? 0 : errno;
}

int moveWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    int error = errno;
    if (error == EXDEV) {
        struct stat status;
        if (lstat(from.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            return copyWithoutReplacing(from, to);
        }
        return error;
    }
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP) {
        return error;
    }
    // A file system without RENAME_NOREPLACE (or a folder moved into itself): a hard link
    // never replaces; where there are none, a plain rename after a last look.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return 0;
    }
    error = errno;
    if (error == EEXIST) {
        return error;
    }
    struct stat status;
    if (lstat(to.c_str(), &status) == 0) {
        return EEXIST;
    }
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace lorvane
