#include <Poco/File.h>

#include "transfer/command_handlers.h"

namespace lorvane {

void RenameRequestHandler::handle(const RequestParameters& parameters,
                                  Poco::Net::HTTPServerRequest&,
                                  Poco::Net::HTTPServerResponse& response) {
    const auto path = requireExistingPath(parameters, "path", response);
    if (!path) {
        return;
    }
    const auto newPath = requirePath(parameters, "newpath", response);
    if (!newPath) {
        return;
    }
    if (Poco::File(*newPath).exists()) {
        return refuse(response, "File/Directory already exists");
    }
    Poco::File(*path).renameTo(*newPath);
    if (context_.onMoved) {
        context_.onMoved(*path, *newPath);
    }
    reply(response, true);
}

}  // namespace lorvane
