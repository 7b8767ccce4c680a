#include "transfer/http_file_manager_server.h"

#include <Poco/Net/ServerSocket.h>

#include "platform/files/file_operations.h"
#include "transfer/file_server_request_handler_factory.h"
#include "transfer/json_reply.h"
#include "transfer/limited_http_server.h"
#include "transfer/message_table.h"

namespace lorvane {

namespace {

// The context with the staging folder made: an empty one, since no upload survives a restart.
ServerContext withStagingFolder(ServerContext context) {
    if (context.temporaryDirectory.empty()) {
        context.temporaryDirectory = context.root + "/" + kStagingFolderName;
        removeItem(context.temporaryDirectory);
        createFolder(context.temporaryDirectory);
    }
    return context;
}

}  // namespace

HTTPFileManagerServer::HTTPFileManagerServer(const ServerContext& givenContext) {
    const ServerContext context = withStagingFolder(givenContext);
    Poco::Net::ServerSocket socket;
    // Address reuse, never port reuse: a taken port must fail, not be shared.
    socket.bind(Poco::Net::SocketAddress("0.0.0.0", context.port), true, false);
    socket.listen(64);
    const auto messages = MessageTable::load(context.resourceDirectory);
    server_ = std::make_unique<LimitedHTTPServer>(
        socket, new FileServerRequestHandlerFactory(context), context.limits,
        jsonReply(false, messages.text("Too many connections"), std::nullopt));
}

HTTPFileManagerServer::~HTTPFileManagerServer() = default;

uint16_t HTTPFileManagerServer::port() const {
    return server_->port();
}

int HTTPFileManagerServer::connectionCount() const {
    return server_->connectionCount();
}

}  // namespace lorvane
