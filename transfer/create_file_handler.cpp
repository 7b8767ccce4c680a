#include <cinttypes>
#include <cstdio>
#include <fstream>

#include <Poco/File.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/MessageHeader.h>
#include <Poco/Net/PartHandler.h>
#include <Poco/UUIDGenerator.h>

#include "transfer/command_handlers.h"

namespace lorvane {

namespace {

// Streams each uploaded file part into the temporary file and checks its length.
class CreateFileRequestPartHandler : public Poco::Net::PartHandler {
  public:
    CreateFileRequestPartHandler(std::string temporaryPath, uint64_t expectedSize)
        : temporaryPath_(std::move(temporaryPath)), expectedSize_(expectedSize) {}

    void handlePart(const Poco::Net::MessageHeader&, std::istream& stream) override {
        std::ofstream file(temporaryPath_, std::ios::binary | std::ios::trunc);
        std::vector<char> block(65536);
        uint64_t count = 0;
        while (stream) {
            stream.read(block.data(), static_cast<std::streamsize>(block.size()));
            file.write(block.data(), stream.gcount());
            count += static_cast<uint64_t>(stream.gcount());
        }
        file.close();
        received_ = true;
        mismatch_ = count != expectedSize_ || !file;
    }

    bool succeeded() const { return received_ && !mismatch_; }

  private:
    const std::string temporaryPath_;
    const uint64_t expectedSize_;
    bool received_ = false;
    bool mismatch_ = false;
};

}  // namespace

void CreateFileRequestHandler::handle(const RequestParameters& parameters,
                                      Poco::Net::HTTPServerRequest& request,
                                      Poco::Net::HTTPServerResponse& response) {
    const auto path = requirePath(parameters, "path", response);
    if (!path) {
        return;
    }
    if (Poco::File(*path).exists()) {
        return refuse(response, "File/Directory already exists");
    }
    const auto sizeText = parameters.get("size");
    unsigned long long size = 0;
    if (!sizeText || std::sscanf(sizeText->c_str(), "%llu", &size) != 1 || size == 0) {
        return refuse(response, "Bad request parameters");
    }
    const std::string temporaryPath = context_.temporaryDirectory + "/" +
                                      Poco::UUIDGenerator::defaultGenerator().create().toString();
    CreateFileRequestPartHandler parts(temporaryPath, size);
    try {
        Poco::Net::HTMLForm form(request, request.stream(), parts);
    } catch (const Poco::Exception&) {
        // A broken form is an upload that did not arrive.
    }
    Poco::File temporary(temporaryPath);
    if (parts.succeeded()) {
        temporary.moveTo(*path);
        if (context_.onUploaded) {
            context_.onUploaded(*path);
        }
        return reply(response, true);
    }
    if (temporary.exists()) {
        temporary.remove();
    }
    reply(response, false);
}

}  // namespace lorvane
