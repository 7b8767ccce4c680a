#include <Poco/File.h>

#include "transfer/command_handlers.h"

namespace lorvane {

void FileExistsRequestHandler::handle(const RequestParameters& parameters,
                                      Poco::Net::HTTPServerRequest&,
                                      Poco::Net::HTTPServerResponse& response) {
    if (requireExistingPath(parameters, "path", response)) {
        reply(response, true);
    }
}

}  // namespace lorvane
