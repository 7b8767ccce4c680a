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

namespace lorvane {

namespace {

// What the listing shows of an entry: a regular file, or anything else (a folder, a link that
// leads outside Documents or nowhere, an entry that cannot be looked at) with no size.
struct EntryKind {
    bool file = false;
    off_t size = 0;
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
    return S_ISREG(status.st_mode) ? EntryKind{true, status.st_size} : EntryKind{};
}

// {"name":...,"ext":...,"size":...}: files split at their last dot, folders with ext "dir". A
// page joins name and ext with a dot only when ext is not empty, so a name that ends in a dot
// ("a.b.") keeps it in name.
std::string listingEntry(const std::string& storedName, const EntryKind& kind) {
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
    return "{\"name\":\"" + jsonEscaped(base) + "\",\"ext\":\"" + jsonEscaped(extension) +
           "\",\"size\":\"" + size + "\"}";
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
    std::vector<std::pair<std::string, EntryKind>> found;
    while (const dirent* entry = readdir(entries.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." ||
            reachesPrivate(context_.locks, item.documents, *folder + "/" + name)) {
            continue;
        }
        found.emplace_back(name, entryKind(descriptor, *folder, name, item.documents));
    }
    // In the order of the Documents screen: folders first, then names as people read them.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.second.file != b.second.file) {
            return b.second.file;
        }
        return naturalLess(displayName(a.first), displayName(b.first));
    });
    std::string listing = "[";
    for (const auto& [name, kind] : found) {
        listing += (listing.size() > 1 ? "," : "") + listingEntry(name, kind);
    }
    reply(response, true, std::nullopt, listing + "]");
}

}  // namespace lorvane
