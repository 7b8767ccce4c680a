// Items on the disk: deleting, folders, renaming and what a client may ask about a file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_operations.h"

#include "transfer/display_name.h"
#include "transfer/ftp/commands.h"
#include "transfer/ftp/session.h"

namespace lorvane::ftp {

namespace {

// Looks at a link itself, so a link whose target is gone still counts as existing.
bool exists(const std::string& realPath, struct stat& status) {
    return ::lstat(realPath.c_str(), &status) == 0;
}

}  // namespace

void deleCommand(Session& session, const std::string& argument) {
    // A link is deleted itself, never what it points to.
    const auto path = session.resolve(argument, PathResolver::Links::KeepLast);
    // resolve() has already answered the client when it returns nothing; a second reply here would
    // put the client out of step. The other commands rely on the same.
    if (!path) {
        return;
    }
    struct stat status;
    // Folders are turned away here and left to RMD.
    if (!exists(path->realPath, status) || S_ISDIR(status.st_mode) ||
        ::unlink(path->realPath.c_str()) != 0) {
        session.reply(550, "Delete operation failed.");
        return;
    }
    session.reportDeleted(path->virtualPath);
    session.reply(250, "Delete operation successful.");
}

void mkdCommand(Session& session, const std::string& argument) {
    if (!session.options().anonymousCanCreateDirs) {
        session.reply(550, "Permission denied.");
        return;
    }
    const auto path = session.resolve(argument, PathResolver::Links::KeepLast);
    if (!path) {
        return;
    }
    // mkdir() itself fails when the name is taken, so no separate check is needed. The mode is
    // further reduced by the process's umask.
    if (path->virtualPath == "/" || ::mkdir(path->realPath.c_str(), 0755) != 0) {
        session.reply(550, "Create directory operation failed.");
        return;
    }
    session.reply(257, quotedPath(displayName(path->virtualPath)) + " created");
}

void rmdCommand(Session& session, const std::string& argument) {
    const auto path = session.resolve(argument, PathResolver::Links::KeepLast);
    if (!path) {
        return;
    }
    struct stat status;
    // A link to a folder is not a folder to lstat() and is refused, and rmdir() takes only empty
    // folders, so nothing is deleted along with it.
    if (path->virtualPath == "/" || !exists(path->realPath, status) || !S_ISDIR(status.st_mode) ||
        ::rmdir(path->realPath.c_str()) != 0) {
        session.reply(550, "Remove directory operation failed.");
        return;
    }
    session.reportDeleted(path->virtualPath);
    session.reply(250, "Remove directory operation successful.");
}

void rnfrCommand(Session& session, const std::string& argument) {
    const auto path = session.resolve(argument, PathResolver::Links::KeepLast);
    if (!path) {
        return;
    }
    struct stat status;
    if (path->virtualPath == "/" || !exists(path->realPath, status)) {
        session.reply(550, "RNFR command failed.");
        return;
    }
    // The virtual path is kept, not the real one: RNTO resolves it again, so links and locks are
    // judged as they stand at the time of the move.
    session.state().renameFrom = path->virtualPath;
    session.reply(350, "Ready for RNTO.");
}

void rntoCommand(Session& session, const std::string& argument) {
    // Copied and cleared first, so each RNTO uses up its RNFR even when it fails, and a retry has
    // to start with RNFR again.
    const auto from = session.state().renameFrom;
    session.state().renameFrom.reset();
    if (!from) {
        session.reply(503, "RNFR required first.");
        return;
    }
    const auto to = session.resolve(argument, PathResolver::Links::KeepLast);
    if (!to) {
        return;
    }
    // The stored path is already absolute, so it is resolved from "/" whatever the working
    // directory is now. Going to the resolver directly sends no reply, which leaves the one below
    // as the only answer.
    const auto source = session.resolver().resolve("/", *from, PathResolver::Links::KeepLast);
    struct stat status;
    if (to->virtualPath == "/" || source.problem != PathResolver::Problem::None) {
        session.reply(550, "Rename failed.");
        return;
    }
    // Replacing an item would leave the library two records under one name.
    if (exists(to->realPath, status)) {
        session.reply(550, "Rename failed: an item with the new name exists.");
        return;
    }
    // Refused in the general words, so the reply does not tell the client that something private
    // stands in the way.
    if (session.resolver().holdsPrivate(source.realPath)) {
        session.reply(550, "Rename failed.");
        return;
    }
    // Another client can create the target after the check above; the move then fails with EEXIST
    // and gets the same answer as that check.
    if (const int error = moveWithoutReplacing(source.realPath, to->realPath)) {
        session.reply(550, error == EEXIST ? "Rename failed: an item with the new name exists."
                                           : "Rename failed.");
        return;
    }
    session.reportMoved(*from, to->virtualPath);
    session.reply(250, "Rename successful.");
}

void sizeCommand(Session& session, const std::string& argument) {
    const auto path = session.resolve(argument, PathResolver::Links::Follow);
    if (!path) {
        return;
    }
    struct stat status;
    // Follows links, so the size is the target's; folders and other items that are not regular
    // files are refused.
    if (::stat(path->realPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        session.reply(550, "Could not get file size.");
        return;
    }
    session.reply(213, std::to_string(status.st_size));
}

void mdtmCommand(Session& session, const std::string& argument) {
    const auto path = session.resolve(argument, PathResolver::Links::Follow);
    if (!path) {
        return;
    }
    struct stat status;
    // Unlike SIZE, this also answers for folders.
    if (::stat(path->realPath.c_str(), &status) != 0) {
        session.reply(550, "Could not get file modification time.");
        return;
    }
    session.reply(213, ListingFormatter::timeValue(status.st_mtime));
}

}  // namespace lorvane::ftp
