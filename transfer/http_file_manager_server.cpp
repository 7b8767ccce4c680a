#include "transfer/http_file_manager_server.h"

#include <cerrno>

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>

#include "platform/files/file_operations.h"
#include "transfer/file_server_request_handler_factory.h"
#include "transfer/json_reply.h"
#include "transfer/limited_http_server.h"
#include "transfer/message_table.h"
#include "transfer/shared_lock_questions.h"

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

// One socket for IPv6 and IPv4 clients both (IPv4 ones arrive as ::ffff:a.b.c.d); IPv4 alone
// where the machine has no IPv6. Address reuse, never port reuse: a taken port must fail, not
// be shared.
Poco::Net::ServerSocket listeningSocket(uint16_t port) {
    Poco::Net::ServerSocket socket;
    try {
        socket.bind6(Poco::Net::SocketAddress("::", port), true, false, false);
    } catch (const Poco::Exception& error) {
        if (error.code() == EADDRINUSE) {
            throw;
        }
        socket = Poco::Net::ServerSocket();
        socket.bind(Poco::Net::SocketAddress("0.0.0.0", port), true, false);
    }
    socket.listen(64);
    return socket;
}

// Downloads are long requests: a reader that stalls holds its place like a slow body does.
bool isDownload(const Poco::Net::HTTPServerRequest& request) {
    return request.getURI().starts_with("/getfile");
}

}  // namespace

HTTPFileManagerServer::HTTPFileManagerServer(const ServerContext& givenContext) {
    ServerContext context = withStagingFolder(givenContext);
    context.locks = sharingQuestions(std::move(context.locks));
    const auto messages = MessageTable::load(context.resourceDirectory);
    server_ = std::make_unique<LimitedHTTPServer>(
        listeningSocket(context.port), new FileServerRequestHandlerFactory(context), context.limits,
        jsonReply(false, messages.text("Too many connections"), std::nullopt), isDownload);
}

HTTPFileManagerServer::~HTTPFileManagerServer() = default;

uint16_t HTTPFileManagerServer::port() const {
    return server_->port();
}

int HTTPFileManagerServer::connectionCount() const {
    return server_->connectionCount();
}

}  // namespace lorvane
