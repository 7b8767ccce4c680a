#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "text/natural_order.h"
#include "transfer/command_handlers.h"
#include "transfer/display_name.h"
#include "transfer/json_reply.h"
#include "transfer/private_entries.h"

namespace lorvane {

namespace {

// What the listing shows of an entry: a regular file, or anything else (a folder, a link that
// leads outside Documents or nowhere, an entry that cannot be looked at) with no size.
struct EntryKind {
    bool file = false;
    off_t size = 0;
    time_t modified = 0;  // 0: unknown
};

// A link counts as what it leads to when that is inside Documents.
EntryKind entryKind(int folder, const std::string& folderPath, const std::string& name,
                    const std::string& documents) {
    struct stat status;
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return {};
    }
    if (S_ISLNK(status.st_mode)) {
        DocumentPath link{documents, folderPath, name, {}};
        std::string target;
        if (followInside(link, target) != FollowResult::inside ||
            stat(target.c_str(), &status) != 0) {
            return {};
        }
    }
    return S_ISREG(status.st_mode) ? EntryKind{true, status.st_size, status.st_mtime}
                                   : EntryKind{false, 0, status.st_mtime};
}

// {"name":...,"ext":...,"size":...}: files split at their last dot, folders with ext "dir". A
// page joins name and ext with a dot only when ext is not empty, so a name that ends in a dot
// ("a.b.") keeps it in name. With `dated`, a fourth member "modified" gives the time of the
// last change in seconds since 1970 (as a string like the others), for a page that sorts by it.
std::string listingEntry(const std::string& storedName, const EntryKind& kind, bool dated) {
    const std::string name = displayName(storedName);
    std::string base = name, extension = "dir", size;
    if (kind.file) {
        auto dot = name.rfind('.');
        if (dot + 1 == name.size()) {
            dot = std::string::npos;
        }
        base = dot == std::string::npos ? name : name.substr(0, dot);
        extension = dot == std::string::npos ? "" : name.substr(dot + 1);
        size = std::to_string(kind.size);
    }
    std::string entry = "{\"name\":\"" + jsonEscaped(base) + "\",\"ext\":\"" +
                        jsonEscaped(extension) + "\",\"size\":\"" + size + "\"";
    if (dated) {
        entry += ",\"modified\":\"" + std::to_string(kind.modified) + "\"";
    }
    return entry + "}";
}

}  // namespace

void GetContentRequestHandler::handle(const RequestParameters& parameters,
                                      Poco::Net::HTTPServerRequest&,
                                      Poco::Net::HTTPServerResponse& response) {
    DocumentPath item;
    const auto folder = requireFollowedPath(parameters, "path", item, response);
    if (!folder) {
        return;
    }
    const int descriptor = open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return refuse(response,
                      errno == ENOTDIR ? "File/Directory not found" : "File/Directory read error");
    }
    std::unique_ptr<DIR, int (*)(DIR*)> entries(fdopendir(descriptor), closedir);
    if (!entries) {
        close(descriptor);
        return refuse(response, "File/Directory read error");
    }
    const bool dated = parameters.get("dates") == "1";
    const PrivateEntries hidden(context_.locks, item.documents, *folder);
    struct Listed {
        bool file;
        std::string key, shownName, json;
    };
    std::vector<Listed> listed;
    while (const dirent* entry = readdir(entries.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || hidden.hides(name, entry->d_type)) {
            continue;
        }
        const auto kind = entryKind(descriptor, *folder, name, item.documents);
        std::string shown = displayName(name);
        std::string key = naturalSortKey(shown);
        listed.push_back(
            {kind.file, std::move(key), std::move(shown), listingEntry(name, kind, dated)});
    }
    // In the order of the Documents screen: folders first, then names as people read them, not
    // the file system's order, so that every client sees "clip 2" before "clip 10". A key made
    // once per name keeps this cheap for a folder of thousands.
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        if (a.file != b.file) {
            return b.file;
        }
        return a.key != b.key ? a.key < b.key : a.shownName < b.shownName;
    });
    std::string listing = "[";
    for (const auto& entry : listed) {
        listing += (listing.size() > 1 ? "," : "") + entry.json;
    }
    reply(response, true, std::nullopt, listing + "]");
}

}  // namespace lorvane
