/*
 * Serves one file from memory, so that tests can play media over HTTP without a network. The file
 * is read whole at construction, and later changes on disk are not seen. The factory keeps the
 * bytes and picks a handler for each request, which answers with the full body or an empty 404.
 * The free port is known once the socket is bound, and url() reads it from there.
 */
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>

namespace lorvane::test {

// One media file served over HTTP on 127.0.0.1 at a free port, at "/NAME"; every other path is
// 404. Runs until destroyed.
class MediaHttpServer {
  public:
    // Port 0 lets the system choose a free port, so servers in parallel tests do not collide. The
    // HTTP server takes ownership of the factory and the parameters.
    MediaHttpServer(const std::string& file, const std::string& name, const std::string& type)
        : socket_(Poco::Net::SocketAddress("127.0.0.1", 0)),
          server_(new Factory(read(file), "/" + name, type), socket_,
                  new Poco::Net::HTTPServerParams) {
        server_.start();
    }
    // Passing true also ends requests still being answered, so a client that stopped reading does
    // not hold up the test's end.
    ~MediaHttpServer() { server_.stopAll(true); }

    // The name is not checked against the served one; another name makes a URL that answers 404.
    std::string url(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(socket_.address().port()) + "/" + name;
    }

  private:
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    class Handler : public Poco::Net::HTTPRequestHandler {
      public:
        Handler(const std::string& body, const std::string& type) : body_(body), type_(type) {}
        // The request is not looked at, so one for a byte range also gets the whole body with
        // status 200.
        void handleRequest(Poco::Net::HTTPServerRequest&,
                           Poco::Net::HTTPServerResponse& response) override {
            response.setContentType(type_);
            response.setContentLength(static_cast<std::streamsize>(body_.size()));
            response.send().write(body_.data(), static_cast<std::streamsize>(body_.size()));
        }

      private:
        // These refer to the factory's strings, which spares a copy of the media per request. The
        // factory must therefore outlive its handlers.
        const std::string& body_;
        const std::string& type_;
    };

    class NotFound : public Poco::Net::HTTPRequestHandler {
      public:
        void handleRequest(Poco::Net::HTTPServerRequest&,
                           Poco::Net::HTTPServerResponse& response) override {
            response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
            response.setContentLength(0);
            response.send();
        }
    };

    class Factory : public Poco::Net::HTTPRequestHandlerFactory {
      public:
        Factory(std::string body, std::string path, std::string type)
            : body_(std::move(body)), path_(std::move(path)), type_(std::move(type)) {}
        Poco::Net::HTTPRequestHandler* createRequestHandler(
            const Poco::Net::HTTPServerRequest& request) override {
            // The whole request target is compared, query included: "/a.mp3?x=1" does not match
            // "/a.mp3". The server deletes the handler returned here once it has answered.
            if (request.getURI() == path_) {
                return new Handler(body_, type_);
            }
            return new NotFound;
        }

      private:
        const std::string body_;
        const std::string path_;
        const std::string type_;
    };

    // Must stay declared before server_, which is built from it; members are initialised in this
    // order.
    Poco::Net::ServerSocket socket_;
    Poco::Net::HTTPServer server_;
};

// A port on 127.0.0.1 that nobody listens on (bound once, then released).
inline int refusedPort() {
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    const int port = socket.address().port();
    socket.close();
    return port;
}

}  // namespace lorvane::test
