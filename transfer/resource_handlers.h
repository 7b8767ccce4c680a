#pragma once

#include <string>

#include <Poco/Net/HTTPRequestHandler.h>

namespace lorvane {

// The path part of a request target: without its query and fragment.
std::string targetPath(const std::string& target);

// "/": the page is at index.html.
class EmptyRequestHandler : public Poco::Net::HTTPRequestHandler {
  public:
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override;
};

// A request whose Host does not name this machine (see local_host.h): 421, whatever it asks.
class MisdirectedRequestHandler : public Poco::Net::HTTPRequestHandler {
  public:
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override;
};

// OPTIONS, such as a browser's preflight of a request from another site: the methods every
// route takes, and no permission for other sites (no Access-Control-Allow-Origin).
class OptionsRequestHandler : public Poco::Net::HTTPRequestHandler {
  public:
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override;
};

// Anything else: a static file of the web page, or 404.
class GetResourceRequestHandler : public Poco::Net::HTTPRequestHandler {
  public:
    explicit GetResourceRequestHandler(const std::string& resourceDirectory)
        : resourceDirectory_(resourceDirectory) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override;

  private:
    const std::string& resourceDirectory_;
};

}  // namespace lorvane
