// SITE IDLE, TIME, CHMOD, UTIME and HELP.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>
#include <optional>

#include "transfer/ftp/commands.h"
#include "transfer/ftp/session.h"

namespace lorvane::ftp {

namespace {

// Runs the SITE commands of an FTP session. siteCommand splits off the first word, ignoring its
// case, and hands the rest to the matching handler, which checks its text before it touches
// anything. The handlers that change an item have the session resolve the client's name inside the
// root and then act on the resulting real path. An idle limit is kept in the session's state,
// where later transfers pick it up.
constexpr long kLongestIdle = 7200;

// YYYYMMDDhhmmss (UTC), fractions of a second ignored.
std::optional<std::time_t> parseTime(std::string_view text) {
    text = text.substr(0, text.find('.'));
    // Once all 14 characters are known to be digits, the fixed-width fields below cannot fail to
    // parse or come out negative.
    if (text.size() != 14 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return std::nullopt;
    }
    const auto field = [text](size_t at, size_t length) {
        int value = 0;
        std::from_chars(text.data() + at, text.data() + at + length, value);
        return value;
    };
    std::tm utc{};
    // tm counts years from 1900 and months from 0, so 20240229 becomes tm_year 124 and tm_mon 1.
    utc.tm_year = field(0, 4) - 1900;
    utc.tm_mon = field(4, 2) - 1;
    utc.tm_mday = field(6, 2);
    utc.tm_hour = field(8, 2);
    utc.tm_min = field(10, 2);
    utc.tm_sec = field(12, 2);
    // The day is not checked against its month: timegm carries the excess over, so 20230231
    // becomes 3 March 2023. Second 60 is let through for leap seconds.
    if (utc.tm_mon < 0 || utc.tm_mon > 11 || utc.tm_mday < 1 || utc.tm_mday > 31 ||
        utc.tm_hour > 23 || utc.tm_min > 59 || utc.tm_sec > 60) {
        return std::nullopt;
    }
    return timegm(&utc);
}

void idle(Session& session, const std::string& argument) {
    // A reference into the session's state, so the assignment at the end takes effect there.
    auto& timeout = session.state().idleTimeout;
    if (argument.empty()) {
        session.reply(200, "Current idle time limit is " + std::to_string(timeout.count()) +
                               " seconds; max " + std::to_string(kLongestIdle));
        return;
    }
    long seconds = 0;
    const auto [end, error] =
        std::from_chars(argument.data(), argument.data() + argument.size(), seconds);
    // from_chars stops at the first character it cannot use, so the end check is what refuses
    // "300s"; a number too large for long comes back as an error.
    if (error != std::errc() || end != argument.data() + argument.size() || seconds < 1 ||
        seconds > kLongestIdle) {
        session.reply(501, "SITE IDLE needs a number of seconds from 1 to " +
                               std::to_string(kLongestIdle) + ".");
        return;
    }
    timeout = std::chrono::seconds(seconds);
    session.reply(200, "Idle time set to " + std::to_string(seconds) + " seconds.");
}

// True when `mode` leaves the owner what it needs to use the item: reading and writing a
// file, and also entering a folder.
bool ownerKeepsAccess(mode_t mode, const struct stat& status) {
    // A folder with mode 0500 gives 0500 & 0700 = 0500 and is refused; a file with 0644 gives 0600
    // and passes.
    const mode_t needed = S_ISDIR(status.st_mode) ? S_IRWXU : S_IRUSR | S_IWUSR;
    return (mode & needed) == needed;
}

void chmodItem(Session& session, const std::string& argument) {
    const size_t space = argument.find(' ');
    unsigned mode = 0;
    // Without a space, find gives npos; the minimum keeps the pointer inside the text until the
    // check below refuses the command.
    const auto* end = argument.data() + std::min(space, argument.size());
    const auto parsed = std::from_chars(argument.data(), end, mode, 8);
    // The limit also keeps out the set-user-ID, set-group-ID and sticky bits: 1755 is refused,
    // 0755 accepted.
    if (space == std::string::npos || space == 0 || parsed.ec != std::errc() || parsed.ptr != end ||
        mode > 0777) {
        session.reply(501, "SITE CHMOD needs an octal mode up to 777 and a name.");
        return;
    }
    const auto path = session.resolve(argument.substr(space + 1), PathResolver::Links::Follow);
    // resolve has already replied the refusal; a second reply would put the client out of step
    // with its commands.
    if (!path) {
        return;
    }
    // The type is needed because a folder must also keep its execute bit.
    struct stat status;
    if (::stat(path->realPath.c_str(), &status) != 0) {
        session.reply(550, "No such file or directory.");
        return;
    }
    if (session.options().customerProof && !ownerKeepsAccess(mode, status)) {
        session.reply(550, "Refused: the owner would lose access.");
        return;
    }
    if (::chmod(path->realPath.c_str(), mode) != 0) {
        session.reply(550, "SITE CHMOD command failed.");
        return;
    }
    session.reply(200, "SITE CHMOD command ok.");
}

// "UTIME YYYYMMDDhhmmss name" or "UTIME name ACCESS MODIFY CREATE UTC".
void utime(Session& session, const std::string& argument) {
    std::optional<std::time_t> accessed, modified;
    std::string name;
    const size_t first = argument.find(' ');
    // The first form wins whenever the first word parses as a time; otherwise this assignment
    // leaves `modified` empty and the second form is tried.
    if (first != std::string::npos && (modified = parseTime(argument.substr(0, first)))) {
        accessed = modified;
        name = argument.substr(first + 1);
    } else if (argument.size() > 4 && argument.compare(argument.size() - 4, 4, " UTC") == 0) {
        std::string rest = argument.substr(0, argument.size() - 4);
        std::string times[3];
        // Taken from the end, so that a name may hold spaces: "my file A M C" leaves "my file".
        // With fewer than three words to take, times[0] stays empty, fails to parse and leads to
        // the 501 below.
        for (int i = 2; i >= 0; --i) {
            const size_t space = rest.rfind(' ');
            if (space == std::string::npos) {
                break;
            }
            times[i] = rest.substr(space + 1);
            rest.resize(space);
        }
        accessed = parseTime(times[0]);
        modified = parseTime(times[1]);
        name = rest;
    }
    if (!accessed || !modified || name.empty()) {
        session.reply(501, "SITE UTIME needs a time YYYYMMDDhhmmss and a name.");
        return;
    }
    const auto path = session.resolve(name, PathResolver::Links::Follow);
    if (!path) {
        return;
    }
    // utimensat expects the access time first, then the modification time; it has no place for a
    // creation time.
    const timespec times[2] = {{*accessed, 0}, {*modified, 0}};
    if (::utimensat(AT_FDCWD, path->realPath.c_str(), times, 0) != 0) {
        session.reply(550, "SITE UTIME command failed.");
        return;
    }
    session.reply(200, "Modification time set.");
}

}  // namespace

void siteCommand(Session& session, const std::string& argument) {
    const size_t space = argument.find(' ');
    std::string command = argument.substr(0, space);
    for (char& c : command) {
        // The cast matters because toupper is undefined for negative char values, which bytes
        // outside ASCII can be.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Keeps its case and further spaces, since it may hold a file name; when empty, IDLE reports
    // the current limit.
    const std::string rest = space == std::string::npos ? "" : argument.substr(space + 1);
    if (command == "IDLE") {
        idle(session, rest);
    } else if (command == "TIME") {
        session.reply(200, ListingFormatter::timeValue(std::time(nullptr)));
    } else if (command == "CHMOD") {
        chmodItem(session, rest);
    } else if (command == "UTIME") {
        utime(session, rest);
    } else if (command == "HELP") {
        // "214-" opens a multi-line reply that runs until a line with the same code and a space,
        // so the final reply must also use 214.
        session.send("214-The following SITE commands are recognized.\r\n");
        session.send(" IDLE TIME CHMOD UTIME HELP\r\n");
        session.reply(214, "Help OK.");
    } else {
        session.reply(500, "Unknown SITE command.");
    }
}

}  // namespace lorvane::ftp
