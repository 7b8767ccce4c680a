#include "transfer/file_server_request_handler_factory.h"

#include <Poco/Net/HTTPServerRequest.h>

#include "transfer/command_handlers.h"
#include "transfer/local_host.h"
#include "transfer/resource_handlers.h"

namespace lorvane {

FileServerRequestHandlerFactory::FileServerRequestHandlerFactory(ServerContext context)
    : context_(std::move(context)), messages_(MessageTable::load(context_.resourceDirectory)) {}

Poco::Net::HTTPRequestHandler* FileServerRequestHandlerFactory::createRequestHandler(
    const Poco::Net::HTTPServerRequest& request) {
    if (!namesThisMachine(request.get(Poco::Net::HTTPRequest::HOST, ""))) {
        return new MisdirectedRequestHandler;
    }
    if (request.getMethod() == Poco::Net::HTTPRequest::HTTP_OPTIONS) {
        return new OptionsRequestHandler;
    }
    const std::string& target = request.getURI();
    if (targetPath(target) == "/") {
        return new EmptyRequestHandler;
    }
    const auto startsWith = [&target](const char* prefix) { return target.rfind(prefix, 0) == 0; };
    // Tested in this order; a prefix is enough ("/createdirX" creates a folder).
    if (startsWith("/createdir")) {
        return new CreateDirectoryRequestHandler(context_, messages_);
    }
    if (startsWith("/createfile")) {
        return new CreateFileRequestHandler(context_, messages_);
    }
    if (startsWith("/rename")) {
        return new RenameRequestHandler(context_, messages_);
    }
    if (startsWith("/delete")) {
        return new DeleteRequestHandler(context_, messages_);
    }
    if (startsWith("/getcontent")) {
        return new GetContentRequestHandler(context_, messages_);
    }
    if (startsWith("/getfile")) {
        return new GetFileRequestHandler(context_, messages_);
    }
    if (startsWith("/fileexists")) {
        return new FileExistsRequestHandler(context_, messages_);
    }
    return new GetResourceRequestHandler(context_.resourceDirectory);
}

}  // namespace lorvane
