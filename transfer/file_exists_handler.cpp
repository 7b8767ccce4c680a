#include "transfer/command_handlers.h"

namespace lorvane {

// Whether a name is taken: a link counts, wherever it leads.
void FileExistsRequestHandler::handle(const RequestParameters& parameters,
                                      Poco::Net::HTTPServerRequest&,
                                      Poco::Net::HTTPServerResponse& response) {
    if (requireExistingPath(parameters, "path", response)) {
        reply(response, true);
    }
}

}  // namespace lorvane
