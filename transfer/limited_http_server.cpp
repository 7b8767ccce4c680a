#include "transfer/limited_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <stdexcept>

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponseImpl.h>
#include <Poco/Net/HTTPServerSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Timestamp.h>

#include "transfer/deadline_socket.h"

namespace lorvane {

namespace {

Poco::Timespan timespan(std::chrono::milliseconds duration) {
    return Poco::Timespan(static_cast<Poco::Timespan::TimeDiff>(duration.count()) * 1000);
}

// The client address that its shares are counted by.
std::string addressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text,
                  sizeof text);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            // An IPv4 client of a socket that takes both: one address, whichever way it came.
            inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
        } else {
            // One computer picks any number of addresses in its /64 (privacy addresses): its
            // share is the network's, or it could take every place by changing address.
            in6_addr network = v6;
            std::fill(network.s6_addr + 8, network.s6_addr + 16, 0);
            inet_ntop(AF_INET6, &network, text, sizeof text);
            return std::string(text) + "/64";
        }
    }
    return text;
}

void sendStatus(Poco::Net::HTTPServerSession& session, Poco::Net::HTTPResponse::HTTPStatus status) {
    Poco::Net::HTTPServerResponseImpl response(session);
    response.setVersion(Poco::Net::HTTPMessage::HTTP_1_1);
    response.setStatusAndReason(status);
    response.setKeepAlive(false);
    response.setContentLength(0);
    response.send();
    session.setKeepAlive(false);
}

// Seconds a refused client is told to wait before it tries again.
constexpr const char* kRetryAfter = "2";

void sendRefusal(Poco::Net::HTTPServerSession& session, const std::string& refusal) {
    Poco::Net::HTTPServerResponseImpl response(session);
    response.setVersion(Poco::Net::HTTPMessage::HTTP_1_1);
    response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_SERVICE_UNAVAILABLE);
    response.set("Retry-After", kRetryAfter);
    response.setKeepAlive(false);
    response.setContentLength(static_cast<std::streamsize>(refusal.size()));
    response.send() << refusal;
    session.setKeepAlive(false);
}

// Whether the request's body has a known end: a length, chunks, or a method that has none
// without a length (as Poco reads them; any other would be read until the client closes).
bool bodyDelimited(const Poco::Net::HTTPServerRequest& request) {
    const std::string& method = request.getMethod();
    return request.hasContentLength() || request.getChunkedTransferEncoding() ||
           method == Poco::Net::HTTPRequest::HTTP_GET ||
           method == Poco::Net::HTTPRequest::HTTP_HEAD ||
           method == Poco::Net::HTTPRequest::HTTP_DELETE ||
           method == Poco::Net::HTTPRequest::HTTP_OPTIONS;
}

// The whole 503 answer of a connection the server cannot take.
std::string refusalAnswer(const std::string& refusal) {
    return std::string("HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nRetry-After: ") +
           kRetryAfter + "\r\nContent-Length: " + std::to_string(refusal.size()) + "\r\n\r\n" +
           refusal;
}

bool hasBody(const Poco::Net::HTTPServerRequest& request) {
    return request.getChunkedTransferEncoding() ||
           (request.hasContentLength() && request.getContentLength64() > 0);
}

// After a refusal: stops sending, then reads and drops what the client still sends (the rest of
// a body) for at most `wait`, so that closing does not reset the connection before the client
// has read the answer.
void drain(Poco::Net::StreamSocket& socket, std::chrono::milliseconds wait) {
    const int descriptor = socket.impl()->sockfd();
    ::shutdown(descriptor, SHUT_WR);
    const auto end = std::chrono::steady_clock::now() + wait;
    char block[16384];
    while (true) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd watched{descriptor, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0 ||
            ::recv(descriptor, block, sizeof block, MSG_DONTWAIT) <= 0) {
            return;
        }
    }
}

// Whether the client has sent bytes that are waiting to be read.
bool hasPending(const Poco::Net::StreamSocket& socket) {
    char byte;
    return ::recv(socket.impl()->sockfd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

}  // namespace

LimitedHTTPServer::LimitedHTTPServer(Poco::Net::ServerSocket socket,
                                     Poco::Net::HTTPRequestHandlerFactory::Ptr factory,
                                     const ConnectionLimits& limits, std::string refusal,
                                     LongRequest isLong)
    : limits_(limits),
      refusal_(std::move(refusal)),
      isLong_(std::move(isLong)),
      listener_(std::move(socket)),
      factory_(std::move(factory)),
      parameters_(new Poco::Net::HTTPServerParams),
      desk_(refusalAnswer(refusal_), limits.refusalHeadWait, limits.refusalDrainWait) {
    parameters_->setTimeout(timespan(limits.idleTimeout));
    parameters_->setKeepAlive(true);
    parameters_->setKeepAliveTimeout(timespan(limits.keepAliveTimeout));
    listener_.setBlocking(false);  // a connection gone between poll and accept blocks nothing
    if (pipe2(wake_, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make the server's wake-up pipe");
    }
    acceptor_ = std::thread([this] { acceptConnections(); });
}

LimitedHTTPServer::~LimitedHTTPServer() {
    stopping_ = true;
    const char stop = 0;
    while (write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    acceptor_.join();
    listener_.close();
    {
        std::unique_lock lock(mutex_);
        for (auto& [id, connection] : connections_) {
            if (connection.open) {
                try {
                    connection.socket.shutdown();  // wakes its thread from any receive or send
                } catch (const Poco::Exception&) {
                }
            }
        }
        changed_.wait(lock, [this] { return connections_.empty(); });
    }
    joinFinished();
    close(wake_[0]);
    close(wake_[1]);
}

uint16_t LimitedHTTPServer::port() const {
    return listener_.address().port();
}

int LimitedHTTPServer::connectionCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(connections_.size());
}

void LimitedHTTPServer::acceptConnections() {
    const int listening = listener_.impl()->sockfd();
    while (!stopping_) {
        pollfd watched[2] = {{listening, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        const int ready = poll(watched, 2, -1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0 || watched[1].revents != 0) {
            break;
        }
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int socket =
            accept4(listening, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
        if (socket < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors or memory: give the open connections a moment to end
                // instead of spinning on the waiting one.
                pollfd wake{wake_[0], POLLIN, 0};
                poll(&wake, 1, 100);
            }
            continue;
        }
        admit(socket, addressText(address));
        joinFinished();
    }
}

void LimitedHTTPServer::admit(int socket, const std::string& address) {
    std::unique_lock lock(mutex_);
    if (static_cast<int>(connections_.size()) - evicted_ >= limits_.maxConnections &&
        !evictIdle()) {
        lock.unlock();
        return desk_.take(socket);
    }
    auto* deadline = new DeadlineSocketImpl(socket);
    const Poco::Net::StreamSocket stream(deadline);  // owns the descriptor from here
    const uint64_t id = nextId_++;
    Connection& connection = connections_[id];
    connection.address = address;
    connection.socket = stream;
    connection.receiver = deadline;
    connection.quietSince = std::chrono::steady_clock::now();
    ++perAddress_[address];
    try {
        connection.thread =
            std::thread([this, id, stream, deadline] { serve(id, stream, *deadline); });
    } catch (const std::system_error&) {
        connections_.erase(id);
        if (--perAddress_[address] == 0) {
            perAddress_.erase(address);
        }
    }
}

void LimitedHTTPServer::serve(uint64_t id, Poco::Net::StreamSocket socket,
                              DeadlineSocketImpl& deadline) {
    // Downloads go out with sendfile, which raises SIGPIPE when the client has gone: here that
    // must be an error of this connection, not the end of the process.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        Poco::Net::HTTPServerSession session(socket, parameters_);
        // The session closes the socket when it goes; from then on stopping must leave it be.
        struct Closing {
            LimitedHTTPServer& server;
            uint64_t id;
            ~Closing() {
                std::lock_guard lock(server.mutex_);
                server.connections_.at(id).open = false;
            }
        } closing{*this, id};
        socket.setSendTimeout(timespan(limits_.idleTimeout));
        socket.setNoDelay(true);
        serveRequests(id, session, deadline);
    } catch (const std::exception&) {
        // A connection that broke: it ends here, the server goes on.
    }
    std::lock_guard lock(mutex_);
    const auto connection = connections_.find(id);
    if (connection->second.evicted) {
        --evicted_;
    }
    finished_.push_back(std::move(connection->second.thread));
    const auto fromAddress = perAddress_.find(connection->second.address);
    if (--fromAddress->second == 0) {
        perAddress_.erase(fromAddress);
    }
    connections_.erase(connection);
    changed_.notify_all();
}

bool LimitedHTTPServer::evictIdle() {
    Connection* chosen = nullptr;
    int most = 0;
    const auto quietBefore = std::chrono::steady_clock::now() - limits_.evictionGrace;
    for (auto& [id, connection] : connections_) {  // oldest first
        // Only a connection that has sent nothing at all: not a byte of a head in the works,
        // nor a request that waits in the socket.
        if (connection.busy || connection.evicted || !connection.open ||
            connection.quietSince > quietBefore || connection.receiver->heard() ||
            hasPending(connection.socket)) {
            continue;
        }
        const int held = perAddress_.at(connection.address);
        if (held > most) {
            chosen = &connection;
            most = held;
        }
    }
    if (chosen == nullptr) {
        return false;
    }
    chosen->evicted = true;
    ++evicted_;
    try {
        chosen->socket.shutdown();  // wakes its thread from the wait for a request
    } catch (const Poco::Exception&) {
    }
    return true;
}

void LimitedHTTPServer::leave(uint64_t id) {
    std::lock_guard lock(mutex_);
    Connection& connection = connections_.at(id);
    if (!connection.evicted) {
        connection.evicted = true;
        ++evicted_;
    }
}

bool LimitedHTTPServer::beginRequest(uint64_t id, bool longRequest) {
    std::lock_guard lock(mutex_);
    Connection& connection = connections_.at(id);
    const auto busy = busyPerAddress_.find(connection.address);
    const auto longOnes = longPerAddress_.find(connection.address);
    const bool overShare =
        (busy != busyPerAddress_.end() && busy->second >= limits_.maxConnectionsPerAddress) ||
        (longRequest &&
         (longRequests_ >= limits_.maxLongRequests ||
          (longOnes != longPerAddress_.end() && longOnes->second >= limits_.maxLongPerAddress)));
    if (connection.evicted || overShare) {
        return false;
    }
    ++busyPerAddress_[connection.address];
    connection.busy = true;
    if (longRequest) {
        ++longPerAddress_[connection.address];
        ++longRequests_;
        connection.longRequest = true;
    }
    return true;
}

void LimitedHTTPServer::endRequest(uint64_t id) {
    std::lock_guard lock(mutex_);
    Connection& connection = connections_.at(id);
    connection.busy = false;
    connection.quietSince = std::chrono::steady_clock::now();
    connection.receiver->forget();
    const auto busy = busyPerAddress_.find(connection.address);
    if (--busy->second == 0) {
        busyPerAddress_.erase(busy);
    }
    if (connection.longRequest) {
        connection.longRequest = false;
        --longRequests_;
        const auto longOnes = longPerAddress_.find(connection.address);
        if (--longOnes->second == 0) {
            longPerAddress_.erase(longOnes);
        }
    }
}

void LimitedHTTPServer::serveRequests(uint64_t id, Poco::Net::HTTPServerSession& session,
                                      DeadlineSocketImpl& deadline) {
    // Waiting for a request (60 s for the first, the keep-alive time-out for later ones) is
    // cheap; once its first byte is there, the whole head must follow within the head time-out.
    while (!stopping_ && session.hasMoreRequests()) {
        deadline.setDeadline(DeadlineSocketImpl::Clock::now() + limits_.headTimeout);
        try {
            Poco::Net::HTTPServerResponseImpl response(session);
            Poco::Net::HTTPServerRequestImpl request(response, session, parameters_.get());
            deadline.setDeadline(std::nullopt);
            response.setDate(Poco::Timestamp());
            response.setVersion(request.getVersion());
            response.setKeepAlive(parameters_->getKeepAlive() && request.getKeepAlive() &&
                                  session.canKeepAlive());
            if (!bodyDelimited(request)) {
                // Its body would end only when the client closes: nothing to wait for.
                sendStatus(session, Poco::Net::HTTPResponse::HTTP_LENGTH_REQUIRED);
                break;
            }
            const bool longRequest = hasBody(request) || (isLong_ && isLong_(request));
            if (!beginRequest(id, longRequest)) {
                sendRefusal(session, refusal_);
                leave(id);
                drain(session.socket(), limits_.refusalDrainWait);
                break;
            }
            if (limits_.minimumRate > 0) {
                deadline.setRateFloor(RateFloor(limits_.minimumRate, limits_.rateWindow,
                                                DeadlineSocketImpl::Clock::now()));
            }
            struct Ending {
                LimitedHTTPServer& server;
                uint64_t id;
                DeadlineSocketImpl& deadline;
                ~Ending() {
                    deadline.setRateFloor(std::nullopt);
                    server.endRequest(id);
                }
            } ending{*this, id, deadline};
            std::unique_ptr<Poco::Net::HTTPRequestHandler> handler(
                factory_->createRequestHandler(request));
            if (request.getExpectContinue() &&
                response.getStatus() == Poco::Net::HTTPResponse::HTTP_OK) {
                response.sendContinue();
            }
            handler->handleRequest(request, response);
            session.setKeepAlive(parameters_->getKeepAlive() && response.getKeepAlive() &&
                                 session.canKeepAlive());
            if (!response.sent()) {
                sendStatus(session, Poco::Net::HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
            }
        } catch (const Poco::Net::NoMessageException&) {
            break;
        } catch (const Poco::Net::MessageException&) {
            // A malformed head is answered; one that broke off or came too slowly is not.
            if (!session.networkException()) {
                sendStatus(session, Poco::Net::HTTPResponse::HTTP_BAD_REQUEST);
            }
            break;
        }
    }
}

void LimitedHTTPServer::joinFinished() {
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(mutex_);
        finished.swap(finished_);
    }
    for (auto& thread : finished) {
        thread.join();
    }
}

}  // namespace lorvane
