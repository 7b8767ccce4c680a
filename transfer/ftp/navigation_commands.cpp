// The working directory.
#include <sys/stat.h>

#include "transfer/display_name.h"
#include "transfer/ftp/commands.h"
#include "transfer/ftp/session.h"

namespace lorvane::ftp {

// A failed resolve has already sent its reply, so this returns silently to keep to one reply per
// command.
void cwdCommand(Session& session, const std::string& argument) {
    const auto path = session.resolve(argument, PathResolver::Links::Follow);
    if (!path) {
        return;
    }
    struct stat status;
    if (::stat(path->realPath.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        session.reply(550, "Failed to change directory.");
        return;
    }
    // The client's view is kept, not the real path: after entering a link "/link", CDUP leads to
    // "/", not to the parent of the link's target.
    session.state().workingDirectory = path->virtualPath;
    session.reply(250, "Directory successfully changed.");
}

void cdupCommand(Session& session, const std::string&) {
    cwdCommand(session, "..");
}

void pwdCommand(Session& session, const std::string&) {
    session.reply(257, quotedPath(displayName(session.state().workingDirectory)) +
                           " is the current directory");
}

std::string quotedPath(const std::string& path) {
    std::string text = "\"";
    for (const char c : path) {
        // A quote inside the path is doubled so the client can find the closing one: a"b is sent
        // as "a""b".
        text += c == '"' ? "\"\"" : std::string(1, c);
    }
    return text + "\"";
}

}  // namespace lorvane::ftp
