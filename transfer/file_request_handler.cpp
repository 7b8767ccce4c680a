#include "transfer/file_request_handler.h"

#include <cerrno>
#include <limits>

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/String.h>

#include "transfer/json_reply.h"

namespace lorvane {

namespace {

// Whether a browser sent the request for a page of another site. Browsers name the page's
// origin in "Origin" (always on POST, on GET when the page asks across sites) and tell in
// "Sec-Fetch-Site" where any request comes from (also for images and links); "none" is the
// user's own doing (typed address, bookmark). Without either header the client is no browser
// page, or an old browser's same-site request.
bool fromAnotherSite(const Poco::Net::HTTPServerRequest& request) {
    const std::string site = Poco::toLower(request.get("Sec-Fetch-Site", ""));
    if (!site.empty() && site != "same-origin" && site != "none") {
        return true;
    }
    if (!request.has("Origin")) {
        return false;
    }
    // The page's origin is "http://" followed by the host as the browser addressed it, which
    // is what it sent as "Host" to the same server.
    const std::string origin = Poco::toLower(request.get("Origin"));
    const std::string host = Poco::toLower(request.get("Host", ""));
    const auto withoutDefaultPort = [](std::string authority) {
        if (authority.size() > 3 && authority.compare(authority.size() - 3, 3, ":80") == 0) {
            authority.resize(authority.size() - 3);
        }
        return authority;
    };
    return host.empty() || origin.rfind("http://", 0) != 0 ||
           withoutDefaultPort(origin.substr(7)) != withoutDefaultPort(host);
}

}  // namespace

void FileRequestHandler::handleRequest(Poco::Net::HTTPServerRequest& request,
                                       Poco::Net::HTTPServerResponse& response) {
    request_ = &request;
    try {
        if (changesDocuments() && fromAnotherSite(request)) {
            return refuse(response, "Requests from other sites are refused");
        }
        handle(RequestParameters(request.getURI()), request, response);
    } catch (const std::exception&) {
        // A failure no check foresaw (Poco's exceptions are std::exceptions too). Once a file
        // is being sent, only closing the connection can tell the client.
        if (!response.sent()) {
            try {
                refuse(response, "Server error");
            } catch (const std::exception&) {
            }
        }
    }
}

std::optional<DocumentPath> FileRequestHandler::requirePath(const RequestParameters& parameters,
                                                            const std::string& name,
                                                            Poco::Net::HTTPServerResponse& response,
                                                            const std::string& folderMissing) {
    return resolve(parameters, name, response, folderMissing, false);
}

std::optional<DocumentPath> FileRequestHandler::requireExistingPath(
    const RequestParameters& parameters, const std::string& name,
    Poco::Net::HTTPServerResponse& response) {
    auto path = resolve(parameters, name, response, "File/Directory not found", true);
    if (path && !itemExists(*path)) {
        refuse(response, "File/Directory not found");
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> FileRequestHandler::requireFollowedPath(
    const RequestParameters& parameters, const std::string& name, DocumentPath& item,
    Poco::Net::HTTPServerResponse& response) {
    const auto path = requireExistingPath(parameters, name, response);
    if (!path) {
        return std::nullopt;
    }
    item = *path;
    std::string target;
    switch (followInside(*path, target)) {
        case FollowResult::inside:
            return target;
        case FollowResult::nowhere:
            refuse(response, "File/Directory not found");
            return std::nullopt;
        case FollowResult::outside:
            break;
    }
    refuse(response, "Invalid path");
    return std::nullopt;
}

std::optional<DocumentPath> FileRequestHandler::resolve(const RequestParameters& parameters,
                                                        const std::string& name,
                                                        Poco::Net::HTTPServerResponse& response,
                                                        const std::string& folderMissing,
                                                        bool findShownItem) {
    const auto clientPath = parameters.get(name);
    if (!clientPath) {
        refuse(response, "Bad request parameters");
        return std::nullopt;
    }
    auto resolution = resolveDocumentPath(context_.root, *clientPath, findShownItem);
    switch (resolution.problem) {
        case PathProblem::none:
            break;
        case PathProblem::invalid:
            refuse(response, "Invalid path");
            return std::nullopt;
        case PathProblem::folderMissing:
            refuse(response, folderMissing);
            return std::nullopt;
    }
    // A private folder is answered as missing, whichever way the path reached it.
    const DocumentPath& place = resolution.path;
    if (isPrivate(context_.locks, place.documents, place.folder)) {
        refuse(response, folderMissing);
        return std::nullopt;
    }
    if (!place.isDocuments() && reachesPrivate(context_.locks, place.documents, place.path())) {
        refuse(response, findShownItem ? "File/Directory not found" : folderMissing);
        return std::nullopt;
    }
    return std::move(resolution.path);
}

std::string FileRequestHandler::failureMessage(int error, const std::string& otherwise) {
    return error == ENOSPC || error == EDQUOT ? "Not enough free space" : otherwise;
}

void FileRequestHandler::reply(Poco::Net::HTTPServerResponse& response, bool result,
                               const std::optional<std::string>& messageKey,
                               const std::optional<std::string>& data) {
    std::optional<std::string> message;
    if (messageKey) {
        message = messages_.text(*messageKey);
    }
    // A refused upload's body is read and dropped first, so that the client can finish sending
    // it and read the answer. A body that breaks off leaves a connection not worth keeping.
    if (!bodyTaken_) {
        std::istream& body = request_->stream();
        try {
            body.ignore(std::numeric_limits<std::streamsize>::max());
        } catch (const std::exception&) {
            body.setstate(std::ios::badbit);
        }
        if (body.bad()) {
            response.setKeepAlive(false);
        }
    }
    const std::string text = jsonReply(result, message, data);
    response.setContentLength(static_cast<std::streamsize>(text.size()));
    response.send() << text;
}

}  // namespace lorvane
