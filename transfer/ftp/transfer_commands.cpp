// Files over the data connection: downloads, uploads, appends and restarts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>

#include "transfer/display_name.h"
#include "transfer/ftp/commands.h"
#include "transfer/ftp/session.h"

namespace lorvane::ftp {

namespace {

// Closes a file descriptor when it goes.
class FileHandle {
  public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// The last name of a path as clients see names (UTF-8; see display_name.h).
std::string baseName(const std::string& virtualPath) {
    return displayName(virtualPath.substr(virtualPath.rfind('/') + 1));
}

uint64_t takeRestart(Session& session) {
    const uint64_t offset = session.state().restartOffset;
    session.state().restartOffset = 0;
    return offset;
}

std::string modeName(Session& session) {
    return session.state().binary ? "BINARY" : "ASCII";
}

// Whether the transfer failed because the disk (or the user's share of it) is full. A file
// over the size limit of the process (EFBIG) is kept: what was written is whole, and a restart
// can go on once the limit is lifted.
bool outOfSpace(const DataTransfer& transfer, DataTransfer::Outcome outcome) {
    return outcome == DataTransfer::Outcome::LocalError &&
           (transfer.error() == ENOSPC || transfer.error() == EDQUOT);
}

// Takes back what an upload that ran out of space wrote: a file it made (or truncated) goes,
// an appended or restarted one is cut back to its length before. A broken file left listed
// would look whole to the client that lists it next.
void undoPartialUpload(int file, const PathResolver::Result& path,
                       std::optional<uint64_t> keptLength) {
    if (keptLength) {
        (void)::ftruncate(file, static_cast<off_t>(*keptLength));
        return;
    }
    // Only the file written to, not one that took its name meanwhile.
    struct stat written, named;
    if (::fstat(file, &written) == 0 && ::lstat(path.realPath.c_str(), &named) == 0 &&
        written.st_dev == named.st_dev && written.st_ino == named.st_ino) {
        ::unlink(path.realPath.c_str());
    }
}

// Receives into `file` (already positioned) and reports a complete upload of `path`.
// `keptLength`: the bytes of the file that were there before and stay (append, restart);
// none when the upload made the file or emptied it.
void receive(Session& session, int file, const PathResolver::Result& path,
             const std::string& preliminary, std::optional<uint64_t> keptLength = std::nullopt) {
    auto socket = session.openData(preliminary);
    if (!socket) {
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    DataTransfer transfer(session.control(), *socket, session.state().idleTimeout);
    const auto outcome = transfer.receiveFile(file, !session.state().binary);
    socket->close();
    if (outOfSpace(transfer, outcome)) {
        undoPartialUpload(file, path, keptLength);
    }
    if (outcome == DataTransfer::Outcome::Complete) {
        const double seconds = std::max(
            1e-3,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        char statistics[96];
        std::snprintf(statistics, sizeof statistics, "%llu bytes, %.2fKB/sec)",
                      static_cast<unsigned long long>(transfer.bytes()),
                      static_cast<double>(transfer.bytes()) / 1024.0 / seconds);
        session.reportUploaded(path.virtualPath, statistics);
    }
    session.finishTransfer(transfer, outcome);
}

// Opens an upload's destination: never through a link, and only a plain file.
int openForUpload(Session& session, const PathResolver::Result& path, int flags) {
    if (path.virtualPath == "/") {
        session.reply(553, "Could not create file.");
        return -1;
    }
    const int file = ::open(path.realPath.c_str(), flags | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0644);
    struct stat status;
    if (file >= 0 && ::fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
        return file;
    }
    if (file >= 0) {
        ::close(file);
    }
    session.reply(553, "Could not create file.");
    return -1;
}

void store(Session& session, const std::string& argument, bool append) {
    const uint64_t offset = takeRestart(session);
    const auto path = session.resolve(argument, PathResolver::Links::KeepLast);
    if (!path) {
        return;
    }
    // A restart continues an existing file: it needs one, and an offset inside it, or a gap
    // of any size would be left as a hole.
    const bool restart = !append && offset > 0;
    const int flags = append ? O_CREAT | O_APPEND : restart ? 0 : O_CREAT | O_TRUNC;
    if (restart) {
        struct stat status;
        if (::stat(path->realPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            static_cast<uint64_t>(status.st_size) < offset) {
            session.reply(554, "Invalid REST parameter.");
            return;
        }
    }
    FileHandle file(openForUpload(session, *path, flags));
    if (file.get() < 0) {
        return;
    }
    struct stat opened;
    const bool measured = ::fstat(file.get(), &opened) == 0;
    if (restart && (!measured || static_cast<uint64_t>(opened.st_size) < offset ||
                    ::lseek(file.get(), static_cast<off_t>(offset), SEEK_SET) < 0)) {
        session.reply(554, "Invalid REST parameter.");
        return;
    }
    std::optional<uint64_t> kept;
    if (restart) {
        kept = offset;
    } else if (append) {
        kept = measured ? static_cast<uint64_t>(opened.st_size) : 0;
    }
    receive(session, file.get(), *path, "Ok to send data.", kept);
}

}  // namespace

void restCommand(Session& session, const std::string& argument) {
    uint64_t offset = 0;
    const auto [end, error] =
        std::from_chars(argument.data(), argument.data() + argument.size(), offset);
    if (error != std::errc() || end != argument.data() + argument.size()) {
        session.reply(501, "REST needs a byte offset.");
        return;
    }
    session.state().restartOffset = offset;
    session.reply(350, "Restart position accepted (" + std::to_string(offset) + ").");
}

void retrCommand(Session& session, const std::string& argument) {
    const uint64_t offset = takeRestart(session);
    const auto path = session.resolve(argument, PathResolver::Links::Follow);
    if (!path) {
        return;
    }
    FileHandle file(::open(path->realPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status;
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        session.reply(550, "Failed to open file.");
        return;
    }
    auto socket = session.openData("Opening " + modeName(session) + " mode data connection for " +
                                   baseName(path->virtualPath) + " (" +
                                   std::to_string(status.st_size) + " bytes).");
    if (!socket) {
        return;
    }
    DataTransfer transfer(session.control(), *socket, session.state().idleTimeout);
    const auto outcome = transfer.sendFile(file.get(), offset, !session.state().binary);
    socket->close();
    session.finishTransfer(transfer, outcome);
}

void storCommand(Session& session, const std::string& argument) {
    store(session, argument, false);
}

void appeCommand(Session& session, const std::string& argument) {
    store(session, argument, true);
}

void stouCommand(Session& session, const std::string& argument) {
    takeRestart(session);
    const auto base =
        session.resolve(argument.empty() ? "file" : argument, PathResolver::Links::KeepLast);
    if (!base) {
        return;
    }
    for (int attempt = 0; attempt < 1000; ++attempt) {
        PathResolver::Result path = *base;
        if (attempt > 0) {
            path.virtualPath += "." + std::to_string(attempt);
            path.realPath += "." + std::to_string(attempt);
        }
        const int fd = ::open(path.realPath.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            FileHandle file(fd);
            receive(session, file.get(), path, "FILE: " + baseName(path.virtualPath));
            return;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    session.reply(553, "Could not create a unique file.");
}

}  // namespace lorvane::ftp
