/*
 * Creates, moves and deletes items with system calls and passes failures back as errno values. A
 * move first tries a rename that refuses an existing target; across file systems it becomes a copy
 * under a hidden name, a rename into place and a deletion of the original. Deleting walks the tree
 * with an explicit stack of levels instead of recursion, while copying recurses. Both work on
 * names relative to open folder descriptors, so a path above them that changes meanwhile does not
 * redirect the work.
 */
#include "platform/files/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "platform/files/confined_path.h"

namespace lorvane {

namespace {

// A file descriptor closed when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    // The source is left with -1, so exactly one object closes the descriptor.
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    void reset() {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = -1;
    }
    int fd_;
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The names in the folder open as `folder`, "." and ".." left out.
int readNames(int folder, std::vector<std::string>& names) {
    // closedir also closes the descriptor given to fdopendir, so the listing works on a duplicate
    // and the caller's `folder` stays open.
    const int copy = dup(folder);
    if (copy < 0) {
        return errno;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> entries(fdopendir(copy), closedir);
    if (!entries) {
        const int error = errno;
        // Until fdopendir succeeds the duplicate has no other owner, so it is closed by hand,
        // after errno has been saved.
        close(copy);
        return error;
    }
    // A duplicate shares its read position with the original, so an earlier listing could have
    // left it at the end.
    rewinddir(entries.get());
    // readdir returns null both at the end and on failure; only errno, cleared beforehand, tells
    // the two apart.
    errno = 0;
    while (const dirent* entry = readdir(entries.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    return errno;
}

// A folder on the way down while deleting: who it is, its name in the folder above and what is
// left to delete in it. Its descriptor is not kept: the way up is "..", checked against who the
// folder above was.
struct Level {
    dev_t device;
    ino_t inode;
    std::string name;
    std::vector<std::string> names;
};

// Makes `folder` the current level. The names are read before anything is changed, so a failure
// leaves `current` and `levels` as they were. The assignment to `current` closes the folder above,
// which leave() later reopens through "..".
int enter(Descriptor folder, std::string name, Descriptor& current, std::vector<Level>& levels) {
    struct stat status;
    if (fstat(folder.get(), &status) != 0) {
        return errno;
    }
    Level level{status.st_dev, status.st_ino, std::move(name), {}};
    if (const int error = readNames(folder.get(), level.names)) {
        return error;
    }
    levels.push_back(std::move(level));
    current = std::move(folder);
    return 0;
}

// Back up from the deepest level to the one above it, deleting the emptied folder there.
int leave(Descriptor& current, std::vector<Level>& levels) {
    Descriptor parent(openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) {
        return errno;
    }
    struct stat status;
    if (fstat(parent.get(), &status) != 0) {
        return errno;
    }
    // Needs at least two levels; removeContents returns before calling this when only the top one
    // is left.
    const Level& above = levels[levels.size() - 2];
    if (status.st_dev != above.device || status.st_ino != above.inode) {
        return ESTALE;  // the folder was moved away while it was being emptied
    }
    const std::string name = std::move(levels.back().name);
    levels.pop_back();
    current = std::move(parent);
    // A folder that has already gone (ENOENT) counts as deleted.
    if (unlinkat(current.get(), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        return errno;
    }
    return 0;
}

// Empties the folder at `path` (opened without following a link).
int removeContents(const std::string& path) {
    Descriptor current;
    std::vector<Level> levels;
    Descriptor top(open(path.c_str(), kFolderFlags));
    if (!top.valid()) {
        return errno;
    }
    if (const int error = enter(std::move(top), {}, current, levels)) {
        return error;
    }
    // For a top folder holding "a", which holds file "b": "a" resists both unlinkat calls and is
    // entered, "b" is unlinked, then leave() removes "a" and the top level is empty, which ends
    // the loop. The top folder itself is left for removeItem to delete.
    while (true) {
        // This reference is good for one round only: enter() and leave() change the vector, and
        // the loop then fetches it anew.
        Level& level = levels.back();
        if (level.names.empty()) {
            if (levels.size() == 1) {
                return 0;
            }
            if (const int error = leave(current, levels)) {
                return error;
            }
            continue;
        }
        const std::string name = std::move(level.names.back());
        level.names.pop_back();
        // The removal is tried without asking for the type first, so there is no gap in which the
        // item could be exchanged between check and deletion. A link is removed itself; a folder
        // answers EISDIR.
        if (unlinkat(current.get(), name.c_str(), 0) == 0 || errno == ENOENT) {
            continue;
        }
        if (errno != EISDIR) {
            return errno;
        }
        if (unlinkat(current.get(), name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
            continue;  // an empty folder
        }
        // Either value may report a folder that still has entries; only then is it worth opening.
        if (errno != ENOTEMPTY && errno != EEXIST) {
            return errno;
        }
        Descriptor child(openat(current.get(), name.c_str(), kFolderFlags));
        if (!child.valid()) {
            return errno;
        }
        if (const int error = enter(std::move(child), name, current, levels)) {
            return error;
        }
    }
}

// Copying across file systems.
class TreeCopy {
  public:
    explicit TreeCopy(const CopyProgress& progress) : progress_(progress), block_(1 << 20) {}

    // The bytes of the regular files in the item, links not followed.
    uint64_t size(int folder, const std::string& name) {
        struct stat status;
        if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            // An item that can't be examined adds nothing. The sum only feeds the progress
            // display; copy() reports the real error.
            return 0;
        }
        if (S_ISREG(status.st_mode)) {
            return static_cast<uint64_t>(status.st_size);
        }
        if (!S_ISDIR(status.st_mode)) {
            return 0;
        }
        Descriptor inner(openat(folder, name.c_str(), kFolderFlags));
        std::vector<std::string> names;
        if (!inner.valid() || readNames(inner.get(), names) != 0) {
            return 0;
        }
        uint64_t total = 0;
        for (const auto& entry : names) {
            total += size(inner.get(), entry);
        }
        return total;
    }

    void setTotal(uint64_t total) { total_ = total; }

    int copy(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName) {
        struct stat status;
        if (fstatat(fromFolder, fromName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno;
        }
        if (S_ISLNK(status.st_mode)) {
            // readlinkat returns a length and adds no terminator, so the buffer is cut to that
            // length afterwards. The link text is copied unchanged, so a relative link is not
            // adjusted to its new place.
            std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
            const auto length =
                readlinkat(fromFolder, fromName.c_str(), target.data(), target.size());
            if (length < 0) {
                return errno;
            }
            target.resize(static_cast<std::size_t>(length));
            return symlinkat(target.c_str(), toFolder, toName.c_str()) == 0 ? 0 : errno;
        }
        if (S_ISREG(status.st_mode)) {
            return copyFile(fromFolder, fromName, toFolder, toName, status.st_mode & 07777);
        }
        if (!S_ISDIR(status.st_mode)) {
            return ENOTSUP;  // pipes, sockets and devices stay where they are
        }
        // The folder starts writable for its owner alone, so that it can be filled even if the
        // original is read-only. Its real mode is set by fchmod once everything is inside.
        if (mkdirat(toFolder, toName.c_str(), 0700) != 0) {
            return errno;
        }
        Descriptor from(openat(fromFolder, fromName.c_str(), kFolderFlags));
        Descriptor to(openat(toFolder, toName.c_str(), kFolderFlags));
        if (!from.valid() || !to.valid()) {
            return errno;
        }
        std::vector<std::string> names;
        if (const int error = readNames(from.get(), names)) {
            return error;
        }
        for (const auto& name : names) {
            if (const int error = copy(from.get(), name, to.get(), name)) {
                return error;
            }
        }
        return fchmod(to.get(), status.st_mode & 07777) == 0 ? 0 : errno;
    }

  private:
    int copyFile(int fromFolder, const std::string& fromName, int toFolder,
                 const std::string& toName, mode_t mode) {
        Descriptor source(openat(fromFolder, fromName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!source.valid()) {
            return errno;
        }
        // O_EXCL makes creation fail when anything already has this name, a link included.
        Descriptor target(openat(toFolder, toName.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!target.valid()) {
            return errno;
        }
        for (;;) {
            const auto count = read(source.get(), block_.data(), block_.size());
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                return errno;
            }
            if (count == 0) {
                break;
            }
            // write may accept only part of a block: if 600 of 1000 bytes are taken, the next
            // round offers the remaining 400 from offset 600. An interrupted write adds 0 and is
            // tried again.
            for (ssize_t written = 0; written < count;) {
                const auto n = write(target.get(), block_.data() + written,
                                     static_cast<std::size_t>(count - written));
                if (n < 0 && errno != EINTR) {
                    return errno;
                }
                written += n > 0 ? n : 0;
            }
            // The count runs on over all files of the tree and grows by one block of at most 1
            // MiB, after that block is written in full.
            done_ += static_cast<uint64_t>(count);
            if (progress_) {
                progress_(done_, total_);
            }
        }
        // Write errors that surface late must be known here, because moveByCopy deletes the
        // original after a successful copy.
        return fsync(target.get()) == 0 ? 0 : errno;
    }

    // Held by reference, so the caller's function must outlive this object.
    const CopyProgress& progress_;
    std::vector<char> block_;
    uint64_t done_ = 0;
    uint64_t total_ = 0;
};

std::string hiddenName() {
    std::random_device random;
    return ".lorvane-move-" + std::to_string(random()) + std::to_string(random());
}

// A move to another file system: a copy beside the target, moved into place without
// replacing, then the original deleted. The target only ever appears complete.
int moveByCopy(const std::string& from, const std::string& to, const CopyProgress& progress) {
    Descriptor fromFolder(open(parentFolder(from).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Descriptor toFolder(open(parentFolder(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fromFolder.valid() || !toFolder.valid()) {
        return errno;
    }
    const std::string fromName = baseName(from);
    const std::string temporary = hiddenName();
    // Placed in the target's own folder, so that the last step is a rename within one file system.
    const std::string temporaryPath = parentFolder(to) + "/" + temporary;
    TreeCopy copy(progress);
    copy.setTotal(copy.size(fromFolder.get(), fromName));
    if (const int error = copy.copy(fromFolder.get(), fromName, toFolder.get(), temporary)) {
        // The result of this cleanup is ignored so that the caller learns why the copy failed.
        removeItem(temporaryPath);
        return error;
    }
    // This also refuses a target that appeared during the copy; the copy is then discarded and the
    // original stays untouched.
    if (const int error = moveWithoutReplacing(temporaryPath, to)) {
        removeItem(temporaryPath);
        return error;
    }
    // If this fails, the finished copy stays at `to` along with whatever is left at `from`.
    return removeItem(from);
}

}  // namespace

TemporaryFile::~TemporaryFile() {
    // keep() empties the path, which marks the file as no longer ours to delete.
    if (!path_.empty()) {
        unlink(path_.c_str());
    }
}

int createFolder(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int removeItem(const std::string& path) {
    struct stat status;
    // lstat looks at a link itself, so a link to a folder goes to unlink and its target is left
    // alone.
    if (lstat(path.c_str(), &status) != 0) {
        return errno;
    }
    if (!S_ISDIR(status.st_mode)) {
        return unlink(path.c_str()) == 0 ? 0 : errno;
    }
    // rmdir accepts only an empty folder, so the contents go first.
    if (const int error = removeContents(path)) {
        return error;
    }
    return rmdir(path.c_str()) == 0 ? 0 : errno;
}

int moveWithoutReplacing(const std::string& from, const std::string& to,
                         const CopyProgress& progress) {
    // The kernel checks and renames in one step, so no other process can slip a target in between.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    int error = errno;
    if (error == EXDEV) {
        struct stat status;
        // An existing target is reported before a possibly long copy begins; the final rename
        // checks again.
        if (lstat(to.c_str(), &status) == 0) {
            return EEXIST;
        }
        return moveByCopy(from, to, progress);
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
