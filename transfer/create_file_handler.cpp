#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/MessageHeader.h>
#include <Poco/Net/PartHandler.h>
#include <Poco/UUIDGenerator.h>

#include "transfer/command_handlers.h"
#include "transfer/file_operations.h"

namespace lorvane {

namespace {

// Streams each uploaded file part into the temporary file and checks its length. Writing stops
// at the first byte past the announced size or the first failure; the rest is only counted.
class CreateFileRequestPartHandler : public Poco::Net::PartHandler {
  public:
    CreateFileRequestPartHandler(std::string temporaryPath, uint64_t expectedSize)
        : temporaryPath_(std::move(temporaryPath)), expectedSize_(expectedSize) {}

    void handlePart(const Poco::Net::MessageHeader&, std::istream& stream) override {
        received_ = true;
        writeError_ = 0;
        const int file =
            open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (file < 0) {
            writeError_ = errno;
        }
        std::vector<char> block(65536);
        uint64_t count = 0;
        while (stream) {
            stream.read(block.data(), static_cast<std::streamsize>(block.size()));
            const auto length = static_cast<uint64_t>(stream.gcount());
            if (writeError_ == 0 && count + length <= expectedSize_) {
                writeError_ = writeAll(file, block.data(), length);
            }
            count += length;
        }
        if (file >= 0 && close(file) != 0 && writeError_ == 0) {
            writeError_ = errno;
        }
        mismatch_ = count != expectedSize_;
    }

    bool received() const { return received_; }
    bool complete() const { return received_ && !mismatch_; }
    int writeError() const { return writeError_; }

  private:
    static int writeAll(int file, const char* data, uint64_t length) {
        while (length > 0) {
            const auto written = write(file, data, length);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0) {
                return errno;
            }
            data += written;
            length -= static_cast<uint64_t>(written);
        }
        return 0;
    }

    const std::string temporaryPath_;
    const uint64_t expectedSize_;
    bool received_ = false;
    bool mismatch_ = false;
    int writeError_ = 0;
};

// A whole number of bytes, digits only, that fits in 64 bits; zero is no upload.
std::optional<uint64_t> uploadSize(const std::optional<std::string>& text) {
    if (!text || text->empty() || text->size() > 20) {
        return std::nullopt;
    }
    uint64_t size = 0;
    for (const char c : *text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<uint64_t>(c - '0');
        if (size > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        size = size * 10 + digit;
    }
    return size > 0 ? std::optional(size) : std::nullopt;
}

bool roomFor(const std::string& folder, uint64_t size) {
    struct statvfs space;
    return statvfs(folder.c_str(), &space) != 0 ||
           static_cast<uint64_t>(space.f_bavail) * space.f_frsize >= size;
}

}  // namespace

void CreateFileRequestHandler::handle(const RequestParameters& parameters,
                                      Poco::Net::HTTPServerRequest& request,
                                      Poco::Net::HTTPServerResponse& response) {
    const auto path = requirePath(parameters, "path", response);
    if (!path) {
        return;
    }
    if (path->isDocuments() || itemExists(*path)) {
        return refuse(response, "File/Directory already exists");
    }
    const auto size = uploadSize(parameters.get("size"));
    if (!size) {
        return refuse(response, "Bad request parameters");
    }
    if (!roomFor(context_.temporaryDirectory, *size) || !roomFor(path->folder, *size)) {
        return refuse(response, "Not enough free space");
    }
    TemporaryFile temporary(context_.temporaryDirectory + "/" +
                            Poco::UUIDGenerator::defaultGenerator().create().toString());
    CreateFileRequestPartHandler parts(temporary.path(), *size);
    try {
        Poco::Net::HTMLForm form(request, request.stream(), parts);
    } catch (const Poco::Exception&) {
        // A broken form is an upload that did not arrive.
    }
    if (parts.writeError() != 0) {
        return refuse(response, failureMessage(parts.writeError(), "File/Directory create error"));
    }
    if (!parts.complete()) {
        return refuse(response, "The upload did not arrive complete");
    }
    // Never replaces an item that appeared during the upload (another upload of the same name).
    if (const int error = moveWithoutReplacing(temporary.path(), path->path())) {
        return refuse(response, error == EEXIST ? "File/Directory already exists"
                                : error == ENOENT
                                    ? "File/Directory not found"
                                    : failureMessage(error, "File/Directory create error"));
    }
    temporary.keep();
    if (context_.onUploaded) {
        context_.onUploaded(path->reported);
    }
    reply(response, true);
}

}  // namespace lorvane
