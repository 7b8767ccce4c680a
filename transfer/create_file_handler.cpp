#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <sstream>
#include <string_view>

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/MessageHeader.h>
#include <Poco/Net/NameValueCollection.h>
#include <Poco/String.h>
#include <Poco/UUIDGenerator.h>

#include "platform/files/file_operations.h"
#include "transfer/command_handlers.h"
#include "transfer/multipart_scanner.h"
#include "transfer/request_body.h"

namespace lorvane {

namespace {

// Writes the file part of an upload into the temporary file and checks its length. Writing
// stops at the first byte past the announced size or the first failure; the rest is only
// counted. A later file part starts the file over.
class UploadWriter {
  public:
    UploadWriter(std::string temporaryPath, uint64_t expectedSize)
        : temporaryPath_(std::move(temporaryPath)), expectedSize_(expectedSize) {}
    ~UploadWriter() {
        if (file_ >= 0) {
            close(file_);
        }
    }
    UploadWriter(const UploadWriter&) = delete;
    UploadWriter& operator=(const UploadWriter&) = delete;

    void beginPart(std::string_view head) {
        writing_ = isFilePart(head);
        if (!writing_) {
            return;
        }
        received_ = true;
        count_ = 0;
        writeError_ = 0;
        if (file_ < 0) {
            file_ = open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        } else if (ftruncate(file_, 0) != 0 || lseek(file_, 0, SEEK_SET) != 0) {
            writeError_ = errno;
        }
        if (file_ < 0) {
            writeError_ = errno;
        }
    }

    void write(const char* data, std::size_t length) {
        if (!writing_) {
            return;
        }
        if (writeError_ == 0 && count_ + length <= expectedSize_) {
            writeError_ = writeAll(data, length);
        }
        count_ += length;
    }

    // Closes the file; a failure to close counts as a failure to write.
    void finish() {
        if (file_ >= 0 && close(file_) != 0 && writeError_ == 0) {
            writeError_ = errno;
        }
        file_ = -1;
    }

    bool complete() const { return received_ && count_ == expectedSize_; }
    int writeError() const { return writeError_; }

  private:
    // A part with a file name in its Content-Disposition carries a file; others are fields.
    static bool isFilePart(std::string_view head) {
        std::istringstream lines{std::string(head)};
        Poco::Net::MessageHeader fields;
        try {
            fields.read(lines);
            std::string value;
            Poco::Net::NameValueCollection parameters;
            Poco::Net::MessageHeader::splitParameters(fields.get("Content-Disposition", ""), value,
                                                      parameters);
            return parameters.has("filename");
        } catch (const Poco::Exception&) {
            return false;
        }
    }

    int writeAll(const char* data, uint64_t length) {
        while (length > 0) {
            const auto written = ::write(file_, data, length);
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
    int file_ = -1;
    bool writing_ = false;  // the current part is a file part
    bool received_ = false;
    uint64_t count_ = 0;
    int writeError_ = 0;
};

// The boundary of a multipart/form-data body; empty for any other body.
std::string formBoundary(const Poco::Net::HTTPServerRequest& request) {
    std::string type;
    Poco::Net::NameValueCollection parameters;
    Poco::Net::MessageHeader::splitParameters(request.getContentType(), type, parameters);
    const std::string boundary = parameters.get("boundary", "");
    if (Poco::icompare(type, "multipart/form-data") != 0 || boundary.size() > 200) {
        return {};
    }
    return boundary;
}

// A whole number of bytes, digits only, that fits in 64 bits; an empty file is 0.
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
    return size;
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
    // Someone may have removed the staging folder while the server runs: it comes back here,
    // for every upload, rather than failing each one until a restart.
    createFolder(context_.temporaryDirectory);
    // The staging folder is normally on Documents' file system; checked too when it is not.
    if (!roomFor(path->folder, *size) || !roomFor(context_.temporaryDirectory, *size)) {
        return refuse(response, "Not enough free space");
    }
    TemporaryFile temporary(context_.temporaryDirectory + "/" +
                            Poco::UUIDGenerator::defaultGenerator().create().toString());
    UploadWriter writer(temporary.path(), *size);
    const std::string boundary = formBoundary(request);
    if (boundary.empty()) {
        return refuse(response, "The upload did not arrive complete");
    }
    MultipartScanner scanner(
        boundary, [&writer](std::string_view head) { writer.beginPart(head); },
        [&writer](const char* data, std::size_t length) { writer.write(data, length); });
    RequestBody body(request);
    bodyTaken();
    try {
        while (!scanner.failed()) {
            const std::size_t count = body.read(scanner.space(), scanner.spaceSize());
            if (count == 0) {
                break;
            }
            scanner.scan(count);
        }
    } catch (const Poco::Exception&) {
        // A body that broke off or stalled is an upload that did not arrive.
    }
    if (!body.atEnd()) {
        response.setKeepAlive(false);
    }
    writer.finish();
    if (writer.writeError() != 0) {
        return refuse(response, failureMessage(writer.writeError(), "File/Directory create error"));
    }
    if (!scanner.finished() || !writer.complete()) {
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
