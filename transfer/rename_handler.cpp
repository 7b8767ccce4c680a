/*
 * Moves an item from "path" to "newpath" after checking first the source and then the target. Each
 * failed check ends the request before anything is moved, and a missing path from either helper
 * ends it with nothing more written here.
 */
#include <cerrno>

#include "platform/files/file_operations.h"
#include "transfer/command_handlers.h"

namespace lorvane {

void RenameRequestHandler::handle(const RequestParameters& parameters,
                                  Poco::Net::HTTPServerRequest&,
                                  Poco::Net::HTTPServerResponse& response) {
    const auto path = requireExistingPath(parameters, "path", response);
    if (!path) {
        return;
    }
    if (path->isDocuments()) {
        return refuse(response, "Invalid path");
    }
    // This refusal has the same text as a failed move, so the reply does not reveal that private
    // content is the reason.
    if (holdsPrivate(context_.locks, path->documents, path->path())) {
        return refuse(response, "File/Directory rename error");
    }
    const auto newPath = requirePath(parameters, "newpath", response);
    if (!newPath) {
        return;
    }
    if (newPath->isDocuments() || itemExists(*newPath)) {
        return refuse(response, "File/Directory already exists");
    }
    // A link moves itself; nothing that appeared at the new path meanwhile is replaced.
    if (const int error = moveWithoutReplacing(path->path(), newPath->path())) {
        // The earlier existence check is only a snapshot. A target created since then shows up
        // here as EEXIST and gets the same answer as if it had been found before.
        return refuse(response, error == EEXIST   ? "File/Directory already exists"
                                : error == ENOENT ? "File/Directory not found"
                                                  : "File/Directory rename error");
    }
    // The callback is optional and runs only after a successful move, before the reply.
    if (context_.onMoved) {
        context_.onMoved(path->reported, newPath->reported);
    }
    reply(response, true);
}

}  // namespace lorvane
