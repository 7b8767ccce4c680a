/*
 * Delivers a request body from one of two sources, chosen once in the constructor: the stream when
 * socket_ is null, otherwise early_ followed by the socket. In the second case early_ and left_
 * together start out as the declared length.
 */
#include "transfer/request_body.h"

#include <algorithm>
#include <cstring>
#include <istream>

#include <Poco/Buffer.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerSession.h>
#include <Poco/Net/StreamSocket.h>

namespace lorvane {

RequestBody::RequestBody(Poco::Net::HTTPServerRequest& request) : request_(request) {
    auto* served = dynamic_cast<Poco::Net::HTTPServerRequestImpl*>(&request);
    if (served == nullptr || !request.hasContentLength() || request.getChunkedTransferEncoding()) {
        return;
    }
    socket_ = &served->socket();
    // These bytes came in with the headers and must be taken before the socket is read, or the
    // body would have a gap at its start.
    Poco::Buffer<char> early(0);
    served->session().drainBuffer(early);
    const auto length = static_cast<uint64_t>(request.getContentLength64());
    // With a length of 100, 40 buffered bytes leave 60 on the socket; 130 are cut to 100, set
    // lost_ and leave 0.
    early_.assign(early.begin(), early.begin() + std::min<uint64_t>(early.size(), length));
    lost_ = early.size() > length;
    left_ = length - early_.size();
}

std::size_t RequestBody::read(char* buffer, std::size_t size) {
    if (socket_ == nullptr) {
        std::istream& stream = request_.stream();
        stream.read(buffer, static_cast<std::streamsize>(size));
        broken_ = stream.bad();
        return static_cast<std::size_t>(stream.gcount());
    }
    if (earlyTaken_ < early_.size()) {
        // A read may return less than was asked for, so callers must go on until 0.
        const std::size_t count = std::min(size, early_.size() - earlyTaken_);
        std::memcpy(buffer, early_.data() + earlyTaken_, count);
        earlyTaken_ += count;
        return count;
    }
    if (left_ == 0 || size == 0) {
        return 0;
    }
    // The cap keeps the size within an int.
    const int count = socket_->receiveBytes(
        buffer, static_cast<int>(std::min<uint64_t>({size, left_, 1u << 30})));
    if (count <= 0) {
        broken_ = true;
        // Later reads then return 0 without touching the socket, while broken_ keeps atEnd false.
        left_ = 0;
        return 0;
    }
    left_ -= static_cast<uint64_t>(count);
    return static_cast<std::size_t>(count);
}

bool RequestBody::atEnd() const {
    if (socket_ == nullptr) {
        return !broken_ && request_.stream().eof();
    }
    return !lost_ && !broken_ && left_ == 0 && earlyTaken_ == early_.size();
}

}  // namespace lorvane
