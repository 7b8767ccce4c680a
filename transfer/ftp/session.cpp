/*
 * Runs one client's control connection: greet, read a line, look up its command, check login and
 * argument, and call the handler. Handlers come back to the session to resolve names, open the
 * data connection, finish a transfer and report changes. State such as the working directory,
 * login and pending rename lives in `state_` and carries over from one command to the next.
 * Several helpers send the error reply themselves, so a handler that gets an empty result must not
 * send another.
 */
#include "transfer/ftp/session.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <sys/stat.h>

#include "transfer/display_name.h"
#include "transfer/ftp/command_table.h"

namespace lorvane::ftp {

Session::Session(const SessionConfig& config, Poco::Net::StreamSocket socket)
    : config_(config), control_(std::move(socket)) {
    // Copied into the session's state because the timeout can change for one client alone.
    state_.idleTimeout = config.options.idleTimeout;
}

void Session::log(int level, const std::string& message) const {
    if (config_.log) {
        config_.log(level, message);
    }
}

void Session::run() {
    reply(220, "Lorvane FTP server ready.");
    // The deadline is fixed once, so a client cannot put it off by sending commands without
    // logging in.
    const auto loginDeadline = ControlChannel::Clock::now() + config_.options.loginTimeout;
    std::string line;
    while (!state_.quitting) {
        auto wait = state_.idleTimeout;
        if (!state_.loggedIn) {
            // Rounding up keeps a fraction of a second from becoming 0 and ending the wait early.
            // With 17.5 seconds left and an idle timeout of 300, the wait is 18; once the deadline
            // has passed it is 0, and the line below times out without reading.
            const auto left = std::chrono::ceil<std::chrono::seconds>(loginDeadline -
                                                                      ControlChannel::Clock::now());
            wait = std::max(std::chrono::seconds(0), std::min(wait, left));
        }
        const auto status =
            wait.count() > 0 ? control_.nextLine(line, wait) : ControlChannel::Status::TimedOut;
        if (status == ControlChannel::Status::TimedOut) {
            reply(421, state_.loggedIn ? "Timeout: closing control connection."
                                       : "Login timeout: closing control connection.");
            break;
        }
        if (status == ControlChannel::Status::TooLong) {
            reply(500, "Command line too long.");
            break;
        }
        if (status == ControlChannel::Status::Closed) {
            break;
        }
        execute(line);
    }
    control_.interrupt();
}

void Session::execute(const std::string& line) {
    const std::string verb = ControlLineReader::verbOf(line);
    // Skips the one separator after the verb. The size check matters for a bare verb, where substr
    // would start past the end and throw.
    const std::string argument = line.size() > verb.size() ? line.substr(verb.size() + 1) : "";
    // RNTO must come right after its RNFR.
    if (verb != "RNTO" && verb != "RNFR") {
        state_.renameFrom.reset();
    }
    // The checks run from general to specific, so a client that is not logged in gets 530 even
    // when the argument is missing too.
    const Command* command = CommandTable::find(verb);
    if (command == nullptr) {
        reply(500, "Unknown command.");
        return;
    }
    if (command->needsLogin && !state_.loggedIn) {
        reply(530, "Please login with USER and PASS.");
        return;
    }
    if (command->needsArgument && argument.empty()) {
        reply(501, "Syntax error in parameters or arguments.");
        return;
    }
    command->handler(*this, argument);
}

// Tries again with stored names only when the path resolved cleanly but does not exist. If no part
// has a stored form, the first result is returned unchanged, so the name of an item yet to be
// created stays as sent.
PathResolver::Result Session::withStoredNames(PathResolver::Result result,
                                              PathResolver::Links links) const {
    struct stat status;
    if (result.problem != PathResolver::Problem::None || result.virtualPath == "/" ||
        ::lstat(result.realPath.c_str(), &status) == 0 || errno != ENOENT) {
        return result;
    }
    // A name the listing showed in another form (not UTF-8 on the disk) stands for its
    // stored name, folder by folder.
    const std::string& root = config_.resolver.root();
    std::string virtualPath;
    std::string real = root;
    bool renamed = false;
    for (size_t start = 1; start <= result.virtualPath.size();) {
        size_t end = result.virtualPath.find('/', start);
        if (end == std::string::npos) {
            end = result.virtualPath.size();
        }
        std::string name = result.virtualPath.substr(start, end - start);
        start = end + 1;
        // Built on the stored names found so far, so a folder whose name was replaced is the one
        // searched for the next part.
        std::string next = (real == "/" ? "" : real) + "/" + name;
        if (::lstat(next.c_str(), &status) != 0) {
            if (const auto stored = storedNameShownAs(real, name)) {
                name = *stored;
                next = (real == "/" ? "" : real) + "/" + name;
                renamed = true;
            }
        }
        virtualPath += "/" + name;
        real = next;
    }
    // The new path goes through the resolver again, so the dot-file, link and privacy checks apply
    // to the stored names as well.
    return renamed ? config_.resolver.resolve("/", virtualPath, links) : result;
}

// Returns a result only when there is no problem; otherwise the reply has been sent. Dot files and
// paths outside share one reply, so the client does not learn which it was.
std::optional<PathResolver::Result> Session::resolve(std::string_view name,
                                                     PathResolver::Links links) {
    auto result =
        withStoredNames(config_.resolver.resolve(state_.workingDirectory, name, links), links);
    switch (result.problem) {
        case PathResolver::Problem::None:
            return result;
        case PathResolver::Problem::BadName:
            reply(553, "File name not allowed.");
            break;
        case PathResolver::Problem::DotFile:
        case PathResolver::Problem::Outside:
            reply(550, "Permission denied.");
            break;
    }
    return std::nullopt;
}

// Builds on the root as configured, not on the resolver's real path: "/srv/ftp" and "/srv/ftp/"
// both give "/srv/ftp/a" for "/a".
std::string Session::reportedPath(const std::string& virtualPath) const {
    if (virtualPath == "/") {
        return config_.root;
    }
    // A root given with a trailing slash keeps it, without a second one after it.
    const bool slashed = !config_.root.empty() && config_.root.back() == '/';
    return config_.root + (slashed ? virtualPath.substr(1) : virtualPath);
}

void Session::reportDeleted(const std::string& virtualPath) const {
    const std::string path = reportedPath(virtualPath);
    log(kLogNotice, "Deleted " + path);
    if (config_.changes) {
        config_.changes->itemDeleted(path);
    }
}

// The log takes both paths without their leading slash, relative to the root, while the change
// receiver gets full paths. reportFromLogMessage depends on this exact wording and puts the root
// back.
void Session::reportMoved(const std::string& virtualPath, const std::string& toVirtualPath) const {
    log(kLogNotice, "File successfully renamed or moved: [" + virtualPath.substr(1) + "]->[" +
                        toVirtualPath.substr(1) + "]");
    if (config_.changes) {
        config_.changes->itemMoved(reportedPath(virtualPath), reportedPath(toVirtualPath));
    }
}

void Session::reportUploaded(const std::string& virtualPath, const std::string& statistics) const {
    const std::string path = reportedPath(virtualPath);
    // Only the opening parenthesis is written here; `statistics` follows it as given.
    log(kLogNotice, path + " uploaded  (" + statistics);
    if (config_.changes) {
        config_.changes->itemUploaded(path);
    }
}

// Sends 150 before connecting, so each failure after that still owes the client a final reply,
// unless the control connection itself is gone. With no prepared channel, 425 is sent in place of
// 150.
std::optional<Poco::Net::StreamSocket> Session::openData(std::string_view preliminary) {
    if (!data_.prepared()) {
        reply(425, "Use PORT, PASV, EPRT or EPSV first.");
        return std::nullopt;
    }
    reply(150, preliminary);
    DataChannel::Failure failure;
    auto socket = data_.open(control_, config_.options.passiveTimeout, failure);
    if (socket) {
        return socket;
    }
    switch (failure) {
        case DataChannel::Failure::Aborted:
            // Two replies for two commands: 426 ends the transfer, 226 answers the ABOR that
            // stopped it.
            reply(426, "Connection closed; transfer aborted.");
            reply(226, "ABOR command successful.");
            break;
        case DataChannel::Failure::ControlClosed:
            break;
        default:
            reply(425, "Can't open data connection.");
            break;
    }
    return std::nullopt;
}

// Sends the closing reply for a transfer whose 150 has already gone out. Local errors are told
// apart by errno: a full disk gives 452, a file size or quota limit 552, anything else 451.
void Session::finishTransfer(const DataTransfer& transfer, DataTransfer::Outcome outcome) {
    switch (outcome) {
        case DataTransfer::Outcome::Complete:
            reply(226, "Transfer complete.");
            break;
        case DataTransfer::Outcome::Aborted:
            reply(426, "Connection closed; transfer aborted.");
            reply(226, "ABOR command successful.");
            break;
        case DataTransfer::Outcome::ConnectionLost:
            reply(426, "Connection closed; transfer aborted.");
            break;
        case DataTransfer::Outcome::Stalled:
            reply(426, "Data connection stalled; transfer aborted.");
            break;
        case DataTransfer::Outcome::LocalError:
            if (transfer.error() == ENOSPC) {
                reply(452, "Insufficient storage space; transfer aborted.");
            } else if (transfer.error() == EFBIG || transfer.error() == EDQUOT) {
                reply(552, "Exceeded storage allocation; transfer aborted.");
            } else {
                reply(451, "Local error in processing; transfer aborted.");
            }
            break;
        case DataTransfer::Outcome::ControlClosed:
            break;  // the next read of the control channel ends the session
    }
}

}  // namespace lorvane::ftp
