// Listings (LIST, NLST, MLSD, MLST) and STAT.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>

#include "platform/files/confined_path.h"
#include "text/natural_order.h"
#include "transfer/display_name.h"
#include "transfer/ftp/commands.h"
#include "transfer/ftp/session.h"

namespace lorvane::ftp {

namespace {

struct ListRequest {
    bool all = false;  // "-a": names starting with "." too
    std::string path;
};

// "-la folder": leading words that start with "-" are ls options; the rest names the item.
ListRequest parseListArgument(const std::string& argument) {
    // "-l -a Music" goes round twice: "-l" moves `start` to 3, "-a" sets `all` and moves it to 6,
    // and "Music" is left as the path.
    ListRequest request;
    size_t start = 0;
    while (start < argument.size() && argument[start] == '-') {
        // The last word has no space after it, so the failed search is cut to the argument's
        // length. "-la" alone thus ends with an empty path.
        const size_t end = std::min(argument.find(' ', start), argument.size());
        const auto options = std::string_view(argument).substr(start, end - start);
        request.all |= options.find_first_of("aA") != std::string_view::npos;
        start = argument.find_first_not_of(' ', end);
        if (start == std::string::npos) {
            start = argument.size();
        }
    }
    request.path = argument.substr(start);
    return request;
}

// Builds the letters of the "perm" fact from what this process may do. Deleting (d) and renaming
// (f) depend on the parent folder, not on the item. With everything allowed a folder gets
// "cdeflmp" and a file "adfrw".
std::string permissionsOf(Session& session, const std::string& realPath,
                          const struct stat& status) {
    // "/srv/a" gives "/srv"; for "/a" the slash is at 0, and the minimum length of 1 keeps "/"
    // instead of an empty path.
    const std::string parent = realPath.substr(0, std::max<size_t>(1, realPath.rfind('/')));
    const bool parentWritable = ::access(parent.c_str(), W_OK) == 0;
    const bool readable = ::access(realPath.c_str(), R_OK) == 0;
    const bool writable = ::access(realPath.c_str(), W_OK) == 0;
    std::string letters;
    const auto add = [&letters](char letter, bool allowed) {
        if (allowed) {
            letters += letter;
        }
    };
    if (S_ISDIR(status.st_mode)) {
        add('c', writable);
        add('d', parentWritable);
        add('e', ::access(realPath.c_str(), X_OK) == 0);
        add('f', parentWritable);
        add('l', readable);
        add('m', writable && session.options().anonymousCanCreateDirs);
        add('p', writable);
    } else {
        add('a', writable);
        add('d', parentWritable);
        add('f', parentWritable);
        add('r', readable);
        add('w', writable);
    }
    return letters;
}

// The item itself, links followed; nothing when it cannot be shown.
// `checked`: the entry is known to be visible (a plain file or folder the folder's private
// entries do not name).
std::optional<ListingEntry> entryAt(Session& session, const std::string& realPath, std::string name,
                                    bool checked = false) {
    ListingEntry entry;
    entry.name = std::move(name);
    // lstat() comes first to tell a link from other items; stat() then overwrites the status with
    // the target's. A link whose target is gone fails there and is left out.
    if (::lstat(realPath.c_str(), &entry.status) != 0) {
        return std::nullopt;
    }
    if ((!checked && !session.resolver().visible(realPath)) ||
        (S_ISLNK(entry.status.st_mode) && ::stat(realPath.c_str(), &entry.status) != 0)) {
        return std::nullopt;  // links leading out of the folder and private folders stay unseen
    }
    entry.permissions = permissionsOf(session, realPath, entry.status);
    return entry;
}

enum class Listed { Folder, File, Missing };

// The entries of a folder in name order, or the one file the path names.
Listed collect(Session& session, const PathResolver::Result& path, bool showDotFiles,
               std::vector<ListingEntry>& entries) {
    struct stat status;
    if (::stat(path.realPath.c_str(), &status) != 0) {
        return Listed::Missing;
    }
    if (!S_ISDIR(status.st_mode)) {
        // "/Music/a.mp3" has its last slash at 6, so the entry is named "a.mp3".
        const auto slash = path.virtualPath.rfind('/');
        if (auto entry =
                entryAt(session, path.realPath, displayName(path.virtualPath.substr(slash + 1)))) {
            entries.push_back(std::move(*entry));
            return Listed::File;
        }
        return Listed::Missing;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.realPath.c_str()), ::closedir);
    if (!folder) {
        return Listed::Missing;
    }
    // Dot files need both the client's request and the server's option.
    const bool dotFiles = showDotFiles && session.options().allowDotFiles;
    const auto folderReal = realPath(path.realPath);
    if (!folderReal) {
        return Listed::Missing;
    }
    // Asked once for the whole folder, which spares plain entries a visibility check each.
    const PrivateEntries hidden = session.resolver().privateEntries(*folderReal);
    while (const dirent* item = ::readdir(folder.get())) {
        const std::string name = item->d_name;
        if (name == "." || name == ".." || (name[0] == '.' && !dotFiles)) {
            continue;
        }
        // Links, and entries whose type the file system does not tell, are not plain: entryAt()
        // gives them the full visibility check.
        const bool plain = item->d_type == DT_REG || item->d_type == DT_DIR;
        if (plain && hidden.hides(name, item->d_type)) {
            continue;
        }
        // Directly under "/" a second slash is avoided.
        const std::string real = path.realPath == "/" ? "/" + name : path.realPath + "/" + name;
        // Clients see UTF-8: other names in the form the HTTP listing shows them, which the
        // commands take back (see Session::resolve).
        if (auto entry = entryAt(session, real, displayName(name), plain)) {
            entries.push_back(std::move(*entry));
        }
    }
    std::sort(entries.begin(), entries.end(), [](const ListingEntry& a, const ListingEntry& b) {
        return naturalLess(a.name, b.name);
    });
    return Listed::Folder;
}

// The text is complete before the data connection opens, so problems in collecting it can still be
// answered by an error reply alone. The session's idle time-out serves as the stall time.
void sendListing(Session& session, const std::string& text) {
    auto socket = session.openData("Here comes the directory listing.");
    if (!socket) {
        return;
    }
    DataTransfer transfer(session.control(), *socket, session.state().idleTimeout);
    const auto outcome = transfer.sendText(text);
    // Closing the data connection is what marks the end of the listing for the client, so it comes
    // before finishTransfer().
    socket->close();
    session.finishTransfer(transfer, outcome);
}

bool isPattern(std::string_view name) {
    return name.find_first_of("*?[") != std::string_view::npos;
}

// The entries of the folder part of `request` whose names match its last part as a shell
// pattern ("*.mp3", "Music/*.mp3", as mget sends them), named as the client wrote them
// ("Music/a.mp3"). Names starting with "." match only a pattern that starts with "." too.
std::optional<std::vector<ListingEntry>> matchingEntries(Session& session,
                                                         const ListRequest& request) {
    const auto slash = request.path.rfind('/');
    const std::string prefix = slash == std::string::npos ? "" : request.path.substr(0, slash + 1);
    const std::string pattern = request.path.substr(prefix.size());
    const auto folder = session.resolve(prefix.empty() ? "." : prefix, PathResolver::Links::Follow);
    if (!folder) {
        return std::nullopt;
    }
    std::vector<ListingEntry> entries;
    // Dot files are asked for here and left to the pattern below to pick; the server's option
    // still applies.
    if (collect(session, *folder, true, entries) != Listed::Folder) {
        session.reply(550, "No such file or directory.");
        return std::nullopt;
    }
    std::vector<ListingEntry> matching;
    for (auto& entry : entries) {
        // The match is made on the name as clients see it, before the prefix is put in front, so
        // the pattern never has to deal with a slash.
        if (::fnmatch(pattern.c_str(), entry.name.c_str(), FNM_PERIOD) == 0) {
            entry.name = prefix + entry.name;
            matching.push_back(std::move(entry));
        }
    }
    // When nothing matches, the list is empty, which the callers send as an empty listing and not
    // as an error.
    return matching;
}

// The entries a LIST, NLST or STAT argument names; nothing, with the reply sent, when the path
// is refused or missing.
std::optional<std::vector<ListingEntry>> listedEntries(Session& session,
                                                       const std::string& argument) {
    const auto request = parseListArgument(argument);
    const auto slash = request.path.rfind('/');
    const auto last =
        std::string_view(request.path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (isPattern(last)) {
        // A name that really holds a pattern's letters is still listed as itself.
        const auto literal = session.resolver().resolve(session.state().workingDirectory,
                                                        request.path, PathResolver::Links::Follow);
        struct stat status;
        // With a file named "song[1].mp3" on the disk, the lookup succeeds and the code below
        // lists that file; read as a pattern, the name would match "song1.mp3" instead. The lookup
        // goes to the resolver directly, so a miss sends no reply before the pattern is tried.
        if (literal.problem != PathResolver::Problem::None ||
            ::lstat(literal.realPath.c_str(), &status) != 0) {
            return matchingEntries(session, request);
        }
    }
    const auto path = session.resolve(request.path, PathResolver::Links::Follow);
    if (!path) {
        return std::nullopt;
    }
    std::vector<ListingEntry> entries;
    // A path that names a file is fine here and gives a listing of one entry.
    if (collect(session, *path, request.all, entries) == Listed::Missing) {
        session.reply(550, "No such file or directory.");
        return std::nullopt;
    }
    return entries;
}

// LIST and NLST: ls's view, long or names only.
void list(Session& session, const std::string& argument, bool names) {
    const auto listed = listedEntries(session, argument);
    if (!listed) {
        return;
    }
    const std::vector<ListingEntry>& entries = *listed;
    std::string text;
    // Taken once, so all lines of a listing are measured against the same moment.
    const std::time_t now = std::time(nullptr);
    for (const auto& entry : entries) {
        text += names ? entry.name + "\r\n" : ListingFormatter::longLine(entry, now);
    }
    sendListing(session, text);
}

}  // namespace

void listCommand(Session& session, const std::string& argument) {
    list(session, argument, false);
}

void nlstCommand(Session& session, const std::string& argument) {
    list(session, argument, true);
}

void mlsdCommand(Session& session, const std::string& argument) {
    // The whole argument is the path: ls options and patterns are not looked for, as they are in
    // LIST and NLST.
    const auto path = session.resolve(argument, PathResolver::Links::Follow);
    if (!path) {
        return;
    }
    std::vector<ListingEntry> entries;
    const auto listed = collect(session, *path, true, entries);
    if (listed != Listed::Folder) {
        // An existing file makes the argument wrong (501); a path that cannot be listed at all
        // gets 550.
        session.reply(listed == Listed::File ? 501 : 550, "Not a directory.");
        return;
    }
    std::string text;
    for (const auto& entry : entries) {
        // The session's own choice of facts decides what each line holds.
        text += ListingFormatter::factsLine(entry, session.state().facts);
    }
    sendListing(session, text);
}

void mlstCommand(Session& session, const std::string& argument) {
    const auto path = session.resolve(argument, PathResolver::Links::Follow);
    if (!path) {
        return;
    }
    // `checked` stays false, so a private item is refused like a missing one. The entry carries
    // the full virtual path as its name, not just the last part.
    auto entry = entryAt(session, path->realPath, displayName(path->virtualPath));
    if (!entry) {
        session.reply(550, "No such file or directory.");
        return;
    }
    session.send("250-Listing " + displayName(path->virtualPath) + "\r\n");
    // The leading space marks the line as part of the reply begun by "250-"; the client reads on
    // until a line starts with "250 ".
    session.send(" " + ListingFormatter::factsLine(*entry, session.state().facts));
    session.reply(250, "End");
}

// Without an argument this reports on the session; with one it is a LIST sent over the control
// connection, which needs no data connection.
void statCommand(Session& session, const std::string& argument) {
    if (argument.empty()) {
        const auto& state = session.state();
        session.send("211-FTP server status:\r\n");
        session.send("     Connected to " + session.control().peer().host().toString() + "\r\n");
        session.send("     Logged in as anonymous\r\n");
        session.send(std::string("     TYPE: ") + (state.binary ? "BINARY" : "ASCII") + "\r\n");
        session.send("     Idle time-out " + std::to_string(state.idleTimeout.count()) +
                     " seconds\r\n");
        session.reply(211, "End of status");
        return;
    }
    // Collected before "213-" goes out: a failure has then been answered by its own reply, not in
    // the middle of a multi-line one.
    const auto listed = listedEntries(session, argument);
    if (!listed) {
        return;
    }
    const std::vector<ListingEntry>& entries = *listed;
    session.send("213-Status follows:\r\n");
    const std::time_t now = std::time(nullptr);
    for (const auto& entry : entries) {
        session.send(ListingFormatter::longLine(entry, now));
    }
    session.reply(213, "End of status");
}

}  // namespace lorvane::ftp
