#include <fcntl.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <vector>

#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/URI.h>

#include "transfer/command_handlers.h"
#include "transfer/display_name.h"
#include "transfer/rate_floor.h"

namespace lorvane {

namespace {

// A download arrives under its own name, spaces, ';', ',' and non-ASCII letters included: a
// plain ASCII fallback name quoted, and the exact name in RFC 5987 form.
std::string contentDisposition(const std::string& name) {
    std::string fallback;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        fallback += (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') ? '_' : c;
    }
    std::string encoded;
    Poco::URI::encode(name, "!#$&+,/:;=?@[]\"' ()<>{}|\\^`%*", encoded);
    return "attachment; filename=\"" + fallback + "\"; filename*=UTF-8''" + encoded;
}

// Waits until `socket` can take more, for at most the idle time-out; false when the reader
// stalled: nothing taken for the time-out, or a window of the rate floor below it. The pace is
// judged only while the socket is full, when the reader and not this thread is the one behind.
bool writable(int socket, const ConnectionLimits& limits, std::optional<RateFloor>& floor) {
    const auto idleEnd = RateFloor::Clock::now() + limits.idleTimeout;
    while (true) {
        const auto until = floor ? std::min(idleEnd, floor->windowEnd()) : idleEnd;
        pollfd watched{socket, POLLOUT, 0};
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - RateFloor::Clock::now());
        const int ready = poll(&watched, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        const auto now = RateFloor::Clock::now();
        if (now >= idleEnd || (floor && !floor->holds(now))) {
            return false;
        }
    }
}

// Sends `size` bytes of `file` to the client: from the page cache to the socket with sendfile
// where the connection is a plain socket, else through the response stream. False when the
// file or the connection failed before the end, or the reader stalled or fell below the rate
// floor.
bool sendWhole(Poco::Net::HTTPServerRequest& request, int file, off_t size, std::ostream& out,
               const ConnectionLimits& limits) {
    auto* served = dynamic_cast<Poco::Net::HTTPServerRequestImpl*>(&request);
    if (served != nullptr) {
        const int socket = served->socket().impl()->sockfd();
        std::optional<RateFloor> floor;
        if (limits.minimumRate > 0) {
            floor.emplace(limits.minimumRate, limits.rateWindow, RateFloor::Clock::now());
        }
        // Each step sends what the socket takes at once; waiting is done by poll, which sees
        // the rate floor's windows end.
        const int flags = fcntl(socket, F_GETFL);
        fcntl(socket, F_SETFL, flags | O_NONBLOCK);
        struct Restore {
            int socket, flags;
            ~Restore() { fcntl(socket, F_SETFL, flags); }
        } restore{socket, flags};
        for (off_t position = 0; position < size;) {
            const off_t before = position;
            const auto sent =
                sendfile(socket, file, &position, std::min<off_t>(size - position, off_t{1} << 30));
            if (sent > 0 && floor) {
                floor->moved(static_cast<uint64_t>(position - before));
            }
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            if (sent < 0 && errno == EAGAIN) {
                if (!writable(socket, limits, floor)) {
                    return false;
                }
                continue;
            }
            if (sent <= 0) {
                return false;
            }
        }
        return true;
    }
    std::vector<char> block(1 << 20);
    for (off_t left = size; left > 0;) {
        const auto count =
            read(file, block.data(),
                 std::min<std::size_t>(block.size(), static_cast<std::size_t>(left)));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0 || !out.write(block.data(), count)) {
            return false;
        }
        left -= count;
    }
    return static_cast<bool>(out.flush());
}

}  // namespace

void GetFileRequestHandler::handle(const RequestParameters& parameters,
                                   Poco::Net::HTTPServerRequest& request,
                                   Poco::Net::HTTPServerResponse& response) {
    DocumentPath item;
    const auto target = requireFollowedPath(parameters, "path", item, response);
    if (!target) {
        return;
    }
    // Not blocking on open: what is a regular file at the check may be a pipe by now.
    const int file = open(target->c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) {
        return refuse(response, errno == ENOENT || errno == ELOOP ? "File/Directory not found"
                                                                  : "File/Directory read error");
    }
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{file};
    struct stat status;
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        return refuse(response, "File/Directory not found");
    }
    // The name the client asked for (a link's own name), shown as UTF-8.
    response.set("Content-Disposition",
                 contentDisposition(displayName(item.isDocuments() ? "Documents" : item.name)));
    response.setContentLength64(static_cast<Poco::Int64>(status.st_size));
    std::ostream& out = response.send();
    out.flush();  // the head goes out now: the body follows it straight from the file
    if (!out) {
        response.setKeepAlive(false);
        return;
    }
    if (request.getMethod() == Poco::Net::HTTPRequest::HTTP_HEAD) {
        return;
    }
    if (!sendWhole(request, file, status.st_size, out, context_.limits)) {
        // The file shrank or cannot be read, or the client is gone: the declared length
        // cannot be met, and only closing the connection tells the client.
        response.setKeepAlive(false);
    }
}

}  // namespace lorvane
