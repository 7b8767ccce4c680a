#include "transfer/file_request_handler.h"

#include <limits>

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>

#include "transfer/json_reply.h"

namespace lorvane {

void FileRequestHandler::handleRequest(Poco::Net::HTTPServerRequest& request,
                                       Poco::Net::HTTPServerResponse& response) {
    request_ = &request;
    try {
        handle(RequestParameters(request.getURI()), request, response);
    } catch (const Poco::Exception&) {
        // A file-system failure the checks did not foresee: no reply, the server goes on.
    } catch (const std::exception&) {
    }
}

std::optional<std::string> FileRequestHandler::requirePath(
    const RequestParameters& parameters, const std::string& name,
    Poco::Net::HTTPServerResponse& response) {
    const auto clientPath = parameters.get(name);
    if (!clientPath) {
        refuse(response, "Bad request parameters");
        return std::nullopt;
    }
    const auto full = fullPath(context_.root, *clientPath);
    if (!full) {
        refuse(response, "Invalid path");
    }
    return full;
}

std::optional<std::string> FileRequestHandler::requireExistingPath(
    const RequestParameters& parameters, const std::string& name,
    Poco::Net::HTTPServerResponse& response) {
    auto path = requirePath(parameters, name, response);
    if (path && !Poco::File(*path).exists()) {
        refuse(response, "File/Directory not found");
        return std::nullopt;
    }
    return path;
}

void FileRequestHandler::reply(Poco::Net::HTTPServerResponse& response, bool result,
                               const std::optional<std::string>& messageKey,
                               const std::optional<std::string>& data) {
    std::optional<std::string> message;
    if (messageKey) {
        message = messages_.text(*messageKey);
    }
    // A refused upload's body is read and dropped first, so that the client can finish sending
    // it and read the answer.
    request_->stream().ignore(std::numeric_limits<std::streamsize>::max());
    const std::string body = jsonReply(result, message, data);
    response.setContentLength(static_cast<std::streamsize>(body.size()));
    response.send() << body;
}

}  // namespace lorvane
