#pragma once

#include <optional>
#include <string>

#include <Poco/Net/HTTPRequestHandler.h>

#include "transfer/message_table.h"
#include "transfer/request_parameters.h"
#include "transfer/server_context.h"

namespace lorvane {

// What the command handlers share: the context, the messages, the parameters and the reply.
class FileRequestHandler : public Poco::Net::HTTPRequestHandler {
  public:
    FileRequestHandler(const ServerContext& context, const MessageTable& messages)
        : context_(context), messages_(messages) {}

    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override;

  protected:
    // The command itself, after the parameters are read.
    virtual void handle(const RequestParameters& parameters, Poco::Net::HTTPServerRequest& request,
                        Poco::Net::HTTPServerResponse& response) = 0;

    // The full path named by parameter `name`, or nothing after refusing the request with the
    // matching message.
    std::optional<std::string> requirePath(const RequestParameters& parameters,
                                           const std::string& name,
                                           Poco::Net::HTTPServerResponse& response);
    // The same, for an item that must already exist ("File/Directory not found" otherwise).
    std::optional<std::string> requireExistingPath(const RequestParameters& parameters,
                                                   const std::string& name,
                                                   Poco::Net::HTTPServerResponse& response);
    void reply(Poco::Net::HTTPServerResponse& response, bool result,
               const std::optional<std::string>& messageKey = std::nullopt,
               const std::optional<std::string>& data = std::nullopt);
    void refuse(Poco::Net::HTTPServerResponse& response, const std::string& messageKey) {
        reply(response, false, messageKey);
    }

    const ServerContext& context_;
    const MessageTable& messages_;

  private:
    Poco::Net::HTTPServerRequest* request_ = nullptr;  // the request being handled
};

}  // namespace lorvane
