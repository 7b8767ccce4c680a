#include "transfer/resource_handlers.h"

#include <fstream>

#include <Poco/File.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/StreamCopier.h>

namespace lorvane {

namespace {

bool hasParentComponent(const std::string& target) {
    std::size_t start = 0;
    while (start <= target.size()) {
        auto end = target.find('/', start);
        if (end == std::string::npos) {
            end = target.size();
        }
        if (end - start == 2 && target.compare(start, 2, "..") == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

void EmptyRequestHandler::handleRequest(Poco::Net::HTTPServerRequest&,
                                        Poco::Net::HTTPServerResponse& response) {
    response.redirect("index.html", Poco::Net::HTTPResponse::HTTP_MOVED_PERMANENTLY);
}

void GetResourceRequestHandler::handleRequest(Poco::Net::HTTPServerRequest& request,
                                              Poco::Net::HTTPServerResponse& response) {
    const std::string& target = request.getURI();
    const std::string path = resourceDirectory_ + target;
    try {
        if (!hasParentComponent(target) && target.find('\0') == std::string::npos) {
            Poco::File file(path);
            if (file.exists() && file.isFile()) {
                std::ifstream content(path, std::ios::binary);
                response.setContentLength64(static_cast<Poco::Int64>(file.getSize()));
                Poco::StreamCopier::copyStream64(content, response.send(), 65536);
                return;
            }
        }
    } catch (const Poco::Exception&) {
    }
    response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
    response.setContentLength(0);
    response.send();
}

}  // namespace lorvane
