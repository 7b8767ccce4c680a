#include <sys/stat.h>

#include <cerrno>

#include "transfer/command_handlers.h"

namespace lorvane {

void CreateDirectoryRequestHandler::handle(const RequestParameters& parameters,
                                           Poco::Net::HTTPServerRequest&,
                                           Poco::Net::HTTPServerResponse& response) {
    const auto path = requirePath(parameters, "path", response, "File/Directory create error");
    if (!path) {
        return;
    }
    if (itemExists(*path)) {
        return refuse(response, "File/Directory already exists");
    }
    if (mkdir(path->path().c_str(), 0777) != 0) {  // never through a link made meanwhile
        return refuse(response, errno == EEXIST
                                    ? "File/Directory already exists"
                                    : failureMessage(errno, "File/Directory create error"));
    }
    if (context_.onUploaded) {
        context_.onUploaded(path->reported);
    }
    reply(response, true);
}

}  // namespace lorvane
