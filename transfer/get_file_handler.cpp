#include <fstream>

#include <Poco/File.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Path.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include "transfer/command_handlers.h"

namespace lorvane {

namespace {

// A download arrives under its own name, spaces, ';', ',' and non-ASCII letters included: a
// plain ASCII fallback name quoted, and the exact name in RFC 5987 form.
std::string contentDisposition(const std::string& name) {
    std::string fallback;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        fallback += (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') ? '_' : c;
    }
    std::string encoded;
    Poco::URI::encode(name, "!#$&+,/:;=?@[]\"' ()<>{}|\\^`%*", encoded);
    return "attachment; filename=\"" + fallback + "\"; filename*=UTF-8''" + encoded;
}

}  // namespace

void GetFileRequestHandler::handle(const RequestParameters& parameters,
                                   Poco::Net::HTTPServerRequest&,
                                   Poco::Net::HTTPServerResponse& response) {
    const auto path = requireExistingPath(parameters, "path", response);
    if (!path) {
        return;
    }
    Poco::File file(*path);
    if (!file.isFile()) {
        return refuse(response, "File/Directory not found");
    }
    std::ifstream content(*path, std::ios::binary);
    response.set("Content-Disposition", contentDisposition(Poco::Path(*path).getFileName()));
    response.setContentLength64(static_cast<Poco::Int64>(file.getSize()));
    Poco::StreamCopier::copyStream64(content, response.send(), 65536);
}

}  // namespace lorvane
