#include <Poco/Exception.h>
#include <Poco/File.h>

#include "transfer/command_handlers.h"

namespace lorvane {

void CreateDirectoryRequestHandler::handle(const RequestParameters& parameters,
                                           Poco::Net::HTTPServerRequest&,
                                           Poco::Net::HTTPServerResponse& response) {
    const auto path = requirePath(parameters, "path", response);
    if (!path) {
        return;
    }
    Poco::File folder(*path);
    if (folder.exists()) {
        return refuse(response, "File/Directory already exists");
    }
    try {
        folder.createDirectory();  // the parent must exist
    } catch (const Poco::Exception&) {
        return refuse(response, "File/Directory create error");
    }
    if (context_.onUploaded) {
        context_.onUploaded(*path);
    }
    reply(response, true);
}

}  // namespace lorvane
