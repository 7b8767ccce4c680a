// The file-manager server in this process on a free port, spoken to by real HTTP clients on
// 127.0.0.1: POCO's client for whole requests, a raw socket for requests sent in pieces.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <Poco/Exception.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/StringPartSource.h>
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>

#include "support/test_media.h"
#include "transfer/http_file_manager_server.h"

namespace lorvane::test {

namespace fs = std::filesystem;
using Headers = std::vector<std::pair<std::string, std::string>>;
using namespace std::chrono_literals;

struct Answer {
    int status = 0;  // 0: no answer at all (the body then says why)
    std::string body;
    Poco::Net::HTTPResponse response;
};

// Polls `done` until it holds, for at most a time-out generous enough for a loaded machine.
inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = 60'000ms) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
inline bool validUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        int length = byte < 0x80                    ? 1
                     : byte >= 0xC2 && byte <= 0xDF ? 2
                     : (byte & 0xF0) == 0xE0        ? 3
                     : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                    : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        unsigned code = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
            return false;
        }
        i += length;
    }
    return true;
}

// Whether `body` is one JSON value in valid UTF-8.
inline bool validJson(const std::string& body) {
    if (!validUtf8(body)) {
        return false;
    }
    try {
        Poco::JSON::Parser().parse(body);
        return true;
    } catch (const Poco::Exception&) {
        return false;
    }
}

// A client on a plain TCP socket, for requests sent in pieces and connections held open.
class RawClient {
  public:
    // Connects to the server on 127.0.0.1, from `from` when given (any 127.x.y.z is this host).
    explicit RawClient(uint16_t port, const char* from = nullptr) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            inet_pton(AF_INET, from, &local.sin_addr);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient() { close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    // False when the bytes could not be sent (the server closed the connection).
    bool send(const std::string& bytes) {
        std::size_t sent = 0;
        while (fd_ >= 0 && sent < bytes.size()) {
            const auto n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return fd_ >= 0;
    }
    // Reads until the server closes the connection or `timeout` passes; closedByServer() then
    // tells which. A reset counts as closed.
    std::string receiveUntilClosed(std::chrono::milliseconds timeout) {
        std::string received;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (receiveSome(received, end)) {
        }
        return received;
    }
    // Reads until `received` holds `marker`, the connection closes or `timeout` passes.
    std::string receiveUntil(const std::string& marker, std::chrono::milliseconds timeout) {
        std::string received;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (received.find(marker) == std::string::npos && receiveSome(received, end)) {
        }
        return received;
    }
    // The body of the answer, once its head and declared length arrived; "(no answer...)" when
    // the connection closed or `timeout` passed first.
    std::string receiveAnswerBody(std::chrono::milliseconds timeout = 20'000ms) {
        std::string answer;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (answer.find("\r\n\r\n") == std::string::npos && receiveSome(answer, end)) {
        }
        const auto headEnd = answer.find("\r\n\r\n");
        const auto length = answer.find("Content-Length: ");
        if (headEnd == std::string::npos || length == std::string::npos || length > headEnd) {
            return "(no answer: " + answer + ")";
        }
        const auto size = std::stoul(answer.substr(length + 16));
        while (answer.size() < headEnd + 4 + size && receiveSome(answer, end)) {
        }
        if (answer.size() < headEnd + 4 + size) {
            return "(no answer: " + answer + ")";
        }
        return answer.substr(headEnd + 4, size);
    }
    bool closedByServer() const { return closedByServer_; }

  private:
    // Appends what one receive gives; false at a close (closedByServer_) or after `end`.
    bool receiveSome(std::string& received, std::chrono::steady_clock::time_point end) {
        while (fd_ >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
                continue;
            }
            char block[4096];
            const auto n = ::recv(fd_, block, sizeof block, 0);
            if (n <= 0) {
                closedByServer_ = true;
                return false;
            }
            received.append(block, static_cast<std::size_t>(n));
            return true;
        }
        return false;
    }

    int fd_ = -1;
    bool closedByServer_ = false;
};

// A multipart/form-data body with one file part, as the page sends it.
struct MultipartBody {
    std::string head, content, tail;
    explicit MultipartBody(std::string fileContent) : content(std::move(fileContent)) {
        head = "--" + boundary() +
               "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"upload.bin\"\r\n"
               "Content-Type: application/octet-stream\r\n\r\n";
        tail = "\r\n--" + boundary() + "--\r\n";
    }
    static std::string boundary() { return "lorvane-test-boundary-0123456789"; }
    std::size_t size() const { return head.size() + content.size() + tail.size(); }
    // The request head of a POST carrying this body.
    std::string requestHead(const std::string& target) const {
        return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " +
               "multipart/form-data; boundary=" + boundary() +
               "\r\nContent-Length: " + std::to_string(size()) + "\r\n\r\n";
    }
};

class HttpServerTest : public testing::Test {
  protected:
    void SetUp() override {
        base_ = scratchFolder("server");
        root_ = base_ / "Documents";
        // Uploads are staged in the hidden folder of Documents unless a test names another.
        temporary_ = root_ / kStagingFolderName;
        resources_ = base_ / "resources";
        for (const auto& folder : {root_, temporary_, resources_}) {
            fs::create_directories(folder);
        }
        std::ofstream(resources_ / "index.html") << "<html>page</html>";
        std::ofstream(resources_ / "Localizable.strings")
            << std::ifstream(LORVANE_RESOURCE_DIR "/NetworkFileManager/Localizable.strings")
                   .rdbuf();
        startServer();
    }
    void TearDown() override { server_.reset(); }

    // (Re)starts the server with these limits and the temporary folder `temporary_`.
    void startServer(const ConnectionLimits& limits = {}) {
        server_.reset();
        ServerContext context;
        context.root = root_.string();
        if (temporary_ != root_ / kStagingFolderName) {
            context.temporaryDirectory = temporary_.string();
        }
        context.resourceDirectory = resources_.string();
        context.limits = limits;
        context.locks = locks_;
        context.onDeleted = [this](const std::string& path) { record("deleted " + path); };
        context.onUploaded = [this](const std::string& path) { record("uploaded " + path); };
        context.onMoved = [this](const std::string& from, const std::string& to) {
            record("moved " + from + " " + to);
        };
        server_ = std::make_unique<HTTPFileManagerServer>(context);
    }
    void record(const std::string& event) {
        std::lock_guard guard(lock_);
        events_.push_back(event);
    }
    std::vector<std::string> events() {
        std::lock_guard guard(lock_);
        return events_;
    }
    uint16_t port() const { return server_->port(); }

    // A whole request and its answer; a missing answer (time-out, closed connection) is status 0.
    Answer send(Poco::Net::HTTPRequest& request, const std::function<void(std::ostream&)>& body,
                const Headers& headers, std::chrono::milliseconds timeout) {
        Answer answer;
        try {
            Poco::Net::HTTPClientSession session("127.0.0.1", port());
            session.setTimeout(Poco::Timespan(timeout.count() * 1000));
            for (const auto& [name, value] : headers) {
                request.set(name, value);
            }
            std::ostream& out = session.sendRequest(request);
            if (body) {
                body(out);
            }
            std::istream& in = session.receiveResponse(answer.response);
            Poco::StreamCopier::copyToString(in, answer.body);
            answer.status = answer.response.getStatus();
        } catch (const Poco::Exception& error) {
            answer.status = 0;
            answer.body = "(no answer: " + error.displayText() + ")";
        }
        return answer;
    }
    Answer get(const std::string& target, const Headers& headers = {},
               std::chrono::milliseconds timeout = 20'000ms) {
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, target,
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        return send(request, nullptr, headers, timeout);
    }
    Answer upload(const std::string& target, const std::string& content,
                  const Headers& headers = {}) {
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, target,
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        Poco::Net::HTMLForm form(Poco::Net::HTMLForm::ENCODING_MULTIPART);
        form.addPart("file", new Poco::Net::StringPartSource(content, "application/octet-stream",
                                                             "upload.bin"));
        form.prepareSubmit(request);
        return send(
            request, [&form](std::ostream& out) { form.write(out); }, headers, 20'000ms);
    }
    static std::string ok() { return "{\"result\":true,\"message\": null,\"data\":null}"; }
    static std::string refused(const std::string& message) {
        return "{\"result\":false,\"message\":\"" + message + "\",\"data\":null}";
    }
    static std::string readFile(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    // Every item below `folder` (links not followed): relative path, kind, and content or target.
    // The server's empty staging folder is no item.
    static std::map<std::string, std::string> snapshot(const fs::path& folder) {
        std::map<std::string, std::string> items;
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) {
            const auto relative = fs::relative(it->path(), folder).string();
            if (relative == kStagingFolderName && fs::is_empty(it->path())) {
                continue;
            }
            if (it->is_symlink()) {
                items[relative] = "link " + fs::read_symlink(it->path()).string();
            } else if (it->is_directory()) {
                items[relative] = "folder";
            } else {
                items[relative] = "file " + readFile(it->path());
            }
        }
        return items;
    }

    fs::path base_, root_, temporary_, resources_;
    FolderLocks locks_;  // what startServer gives the server
    std::mutex lock_;
    std::vector<std::string> events_;
    std::unique_ptr<HTTPFileManagerServer> server_;
};

}  // namespace lorvane::test
