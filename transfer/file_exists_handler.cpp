#include <Poco/File.h>

#include "transfer/command_handlers.h"

namespace lorvane {

void FileExistsRequestHandler::handle(const RequestParameters& parameters,
                                      Poco::Net::HTTPServerRequest&,
                                      Poco::Net::HTTPServerResponse& response) {
    const auto path = requirePath(parameters, "path", response);
    if (!path) {
        return;
    }
    if (!Poco::File(*path).exists()) {
        return refuse(response, "File/Directory not found");
    }
    reply(response, true);
}

}  // namespace lorvane
