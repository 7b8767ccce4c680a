#pragma once

#include <string>

#include <Poco/Net/HTTPRequestHandler.h>

namespace lorvane {

// "/": the page is at index.html.
class EmptyRequestHandler : public Poco::Net::HTTPRequestHandler {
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
