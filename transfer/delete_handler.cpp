#include "platform/files/file_operations.h"
#include "transfer/command_handlers.h"

namespace lorvane {

void DeleteRequestHandler::handle(const RequestParameters& parameters,
                                  Poco::Net::HTTPServerRequest&,
                                  Poco::Net::HTTPServerResponse& response) {
    const auto path = requireExistingPath(parameters, "path", response);
    if (!path) {
        return;
    }
    if (path->isDocuments()) {
        return refuse(response, "Invalid path");
    }
    if (holdsPrivate(context_.locks, path->documents, path->path())) {
        return refuse(response, "File/Directory delete error");
    }
    // A link goes, not what it leads to; a folder goes with everything in it.
    if (removeItem(path->path()) != 0) {
        return refuse(response, "File/Directory delete error");
    }
    if (context_.onDeleted) {
        context_.onDeleted(path->reported);
    }
    reply(response, true);
}

}  // namespace lorvane
