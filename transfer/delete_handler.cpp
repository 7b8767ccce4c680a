#include <Poco/File.h>

#include "transfer/command_handlers.h"

namespace lorvane {

void DeleteRequestHandler::handle(const RequestParameters& parameters,
                                  Poco::Net::HTTPServerRequest&,
                                  Poco::Net::HTTPServerResponse& response) {
    const auto path = requireExistingPath(parameters, "path", response);
    if (!path) {
        return;
    }
    Poco::File(*path).remove(true);  // a folder goes with everything in it
    if (context_.onDeleted) {
        context_.onDeleted(*path);
    }
    reply(response, true);
}

}  // namespace lorvane
