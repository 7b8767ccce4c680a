#include "transfer/http_file_manager_server.h"

#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/ServerSocket.h>

#include "transfer/file_server_request_handler_factory.h"

namespace lorvane {

HTTPFileManagerServer::HTTPFileManagerServer(const ServerContext& context) {
    Poco::Net::ServerSocket socket;
    socket.bind(Poco::Net::SocketAddress("0.0.0.0", context.port), true);
    socket.listen(64);
    server_ = std::make_unique<Poco::Net::HTTPServer>(new FileServerRequestHandlerFactory(context),
                                                      socket, new Poco::Net::HTTPServerParams);
    server_->start();
}

HTTPFileManagerServer::~HTTPFileManagerServer() {
    server_->stopAll(true);
}

uint16_t HTTPFileManagerServer::port() const {
    return server_->port();
}

}  // namespace lorvane
