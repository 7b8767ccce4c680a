#pragma once

#include <optional>
#include <string>

#include <Poco/Net/HTTPRequestHandler.h>

#include "transfer/document_path.h"
#include "transfer/message_table.h"
#include "transfer/request_parameters.h"
#include "transfer/server_context.h"

namespace lorvane {

// What the command handlers share: the context, the messages, the parameters and the reply.
// Every request gets a JSON reply with a message unless the command has started sending a file.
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
    // Commands that change Documents refuse requests sent by another site's page.
    virtual bool changesDocuments() const { return false; }

    // Where parameter `name` leads, whether or not an item is there; nothing after refusing the
    // request: "Bad request parameters" without the parameter, "Invalid path" for a path that
    // is not allowed or leads out of Documents, `folderMissing` when a folder on the way is
    // missing.
    std::optional<DocumentPath> requirePath(
        const RequestParameters& parameters, const std::string& name,
        Poco::Net::HTTPServerResponse& response,
        const std::string& folderMissing = "File/Directory not found");
    // The same, for an item that must already exist ("File/Directory not found" otherwise); a
    // name the listing showed in another form finds its item.
    std::optional<DocumentPath> requireExistingPath(const RequestParameters& parameters,
                                                    const std::string& name,
                                                    Poco::Net::HTTPServerResponse& response);
    // The real path of an existing item with links followed, which must stay inside Documents
    // ("Invalid path" otherwise).
    std::optional<std::string> requireFollowedPath(const RequestParameters& parameters,
                                                   const std::string& name, DocumentPath& item,
                                                   Poco::Net::HTTPServerResponse& response);
    void reply(Poco::Net::HTTPServerResponse& response, bool result,
               const std::optional<std::string>& messageKey = std::nullopt,
               const std::optional<std::string>& data = std::nullopt);
    void refuse(Poco::Net::HTTPServerResponse& response, const std::string& messageKey) {
        reply(response, false, messageKey);
    }
    // The message for a failed file-system step with this errno value: running out of space
    // has its own, anything else `otherwise`.
    static std::string failureMessage(int error, const std::string& otherwise);
    // The command reads the request body itself: the reply leaves it alone.
    void bodyTaken() { bodyTaken_ = true; }

    const ServerContext& context_;
    const MessageTable& messages_;

  private:
    std::optional<DocumentPath> resolve(const RequestParameters& parameters,
                                        const std::string& name,
                                        Poco::Net::HTTPServerResponse& response,
                                        const std::string& folderMissing, bool findShownItem);

    Poco::Net::HTTPServerRequest* request_ = nullptr;  // the request being handled
    bool bodyTaken_ = false;
};

}  // namespace lorvane
