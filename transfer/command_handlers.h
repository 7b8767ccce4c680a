#pragma once

#include "transfer/file_request_handler.h"

namespace lorvane {

// One handler class per command of the file-manager interface.

class CreateDirectoryRequestHandler : public FileRequestHandler {
    using FileRequestHandler::FileRequestHandler;
    void handle(const RequestParameters&, Poco::Net::HTTPServerRequest&,
                Poco::Net::HTTPServerResponse&) override;
    bool changesDocuments() const override { return true; }
};

class CreateFileRequestHandler : public FileRequestHandler {
    using FileRequestHandler::FileRequestHandler;
    void handle(const RequestParameters&, Poco::Net::HTTPServerRequest&,
                Poco::Net::HTTPServerResponse&) override;
    bool changesDocuments() const override { return true; }
};

class RenameRequestHandler : public FileRequestHandler {
    using FileRequestHandler::FileRequestHandler;
    void handle(const RequestParameters&, Poco::Net::HTTPServerRequest&,
                Poco::Net::HTTPServerResponse&) override;
    bool changesDocuments() const override { return true; }
};

class DeleteRequestHandler : public FileRequestHandler {
    using FileRequestHandler::FileRequestHandler;
    void handle(const RequestParameters&, Poco::Net::HTTPServerRequest&,
                Poco::Net::HTTPServerResponse&) override;
    bool changesDocuments() const override { return true; }
};

class GetContentRequestHandler : public FileRequestHandler {
    using FileRequestHandler::FileRequestHandler;
    void handle(const RequestParameters&, Poco::Net::HTTPServerRequest&,
                Poco::Net::HTTPServerResponse&) override;
};

class GetFileRequestHandler : public FileRequestHandler {
    using FileRequestHandler::FileRequestHandler;
    void handle(const RequestParameters&, Poco::Net::HTTPServerRequest&,
                Poco::Net::HTTPServerResponse&) override;
};

class FileExistsRequestHandler : public FileRequestHandler {
    using FileRequestHandler::FileRequestHandler;
    void handle(const RequestParameters&, Poco::Net::HTTPServerRequest&,
                Poco::Net::HTTPServerResponse&) override;
};

}  // namespace lorvane
