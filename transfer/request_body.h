#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Poco::Net {
class HTTPServerRequest;
class StreamSocket;
}  // namespace Poco::Net

namespace lorvane {

// Reads a request's body in blocks as large as the caller asks for. With a declared length the
// bytes come from the session's buffer and then straight from the socket, never through the
// request's stream and its 4 KiB buffer; a chunked body goes through the stream. Once reading
// has begun, the request's stream must not be used for the body any more.
class RequestBody {
  public:
    explicit RequestBody(Poco::Net::HTTPServerRequest& request);

    // Up to `size` bytes into `buffer`; 0 at the end of the body or when it broke off. Throws
    // Poco::Exception when the connection fails or times out.
    std::size_t read(char* buffer, std::size_t size);
    // Every byte of the body has been read, and the connection can carry another request.
    bool atEnd() const;

  private:
    Poco::Net::HTTPServerRequest& request_;
    Poco::Net::StreamSocket* socket_ = nullptr;  // null: read through the request's stream
    std::vector<char> early_;                    // what the session had read already
    std::size_t earlyTaken_ = 0;
    uint64_t left_ = 0;    // declared bytes still on the socket
    bool lost_ = false;    // the session had read past the body (a pipelined request)
    bool broken_ = false;  // the body ended before its declared length
};

}  // namespace lorvane
