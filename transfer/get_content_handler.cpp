#include <Poco/DirectoryIterator.h>
#include <Poco/File.h>

#include "transfer/command_handlers.h"
#include "transfer/json_reply.h"

namespace lorvane {

namespace {

// {"name":...,"ext":...,"size":...}: files split at their last dot, folders with ext "dir".
std::string listingEntry(const Poco::DirectoryIterator& entry) {
    const std::string name = entry.name();
    std::string base = name, extension = "dir", size;
    if (entry->isFile()) {
        const auto dot = name.rfind('.');
        base = dot == std::string::npos ? name : name.substr(0, dot);
        extension = dot == std::string::npos ? "" : name.substr(dot + 1);
        size = std::to_string(entry->getSize());
    }
    return "{\"name\":\"" + jsonEscaped(base) + "\",\"ext\":\"" + jsonEscaped(extension) +
           "\",\"size\":\"" + size + "\"}";
}

}  // namespace

void GetContentRequestHandler::handle(const RequestParameters& parameters,
                                      Poco::Net::HTTPServerRequest&,
                                      Poco::Net::HTTPServerResponse& response) {
    const auto path = requireExistingPath(parameters, "path", response);
    if (!path) {
        return;
    }
    if (!Poco::File(*path).isDirectory()) {
        return refuse(response, "File/Directory not found");
    }
    std::string listing = "[";
    for (Poco::DirectoryIterator entry(*path), end; entry != end; ++entry) {
        listing += (listing.size() > 1 ? "," : "") + listingEntry(entry);
    }
    reply(response, true, std::nullopt, listing + "]");
}

}  // namespace lorvane
