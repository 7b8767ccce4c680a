#pragma once

#include <Poco/Net/HTTPRequestHandlerFactory.h>

#include "transfer/message_table.h"
#include "transfer/server_context.h"

namespace lorvane {

// Picks the handler of a request by the start of its target; holds only what never changes.
class FileServerRequestHandlerFactory : public Poco::Net::HTTPRequestHandlerFactory {
  public:
    explicit FileServerRequestHandlerFactory(ServerContext context);

    Poco::Net::HTTPRequestHandler* createRequestHandler(
        const Poco::Net::HTTPServerRequest& request) override;

  private:
    const ServerContext context_;
    const MessageTable messages_;
};

}  // namespace lorvane
