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

std::string targetPath(const std::string& target) {
    return target.substr(0, target.find_first_of("?#"));
}

void EmptyRequestHandler::handleRequest(Poco::Net::HTTPServerRequest&,
                                        Poco::Net::HTTPServerResponse& response) {
    response.redirect("index.html", Poco::Net::HTTPResponse::HTTP_MOVED_PERMANENTLY);
}

void MisdirectedRequestHandler::handleRequest(Poco::Net::HTTPServerRequest&,
                                              Poco::Net::HTTPServerResponse& response) {
    static const std::string text = "This server answers only requests addressed to this computer.";
    // A body it may carry is never read: the connection ends with this answer.
    response.setStatusAndReason(Poco::Net::HTTPResponse::HTTPStatus(421), "Misdirected Request");
    response.setKeepAlive(false);
    response.setContentType("text/plain; charset=utf-8");
    response.setContentLength(static_cast<std::streamsize>(text.size()));
    response.send() << text;
}

void OptionsRequestHandler::handleRequest(Poco::Net::HTTPServerRequest& request,
                                          Poco::Net::HTTPServerResponse& response) {
    response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_NO_CONTENT);
    response.set("Allow", "GET, HEAD, POST, OPTIONS");
    // A body it may declare is not wanted: the connection ends rather than read it.
    if (request.hasContentLength() && request.getContentLength64() > 0) {
        response.setKeepAlive(false);
    }
    if (request.getChunkedTransferEncoding()) {
        response.setKeepAlive(false);
    }
    response.setContentLength(0);
    response.send();
}

void GetResourceRequestHandler::handleRequest(Poco::Net::HTTPServerRequest& request,
                                              Poco::Net::HTTPServerResponse& response) {
    // A query ("index.html?v=2", as pages add to outwit caches) names the same file.
    const std::string target = targetPath(request.getURI());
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
