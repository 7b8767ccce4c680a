/*
 * Accepts FTP clients on an IPv4 listening socket and, where it can be had, an IPv6 one, and runs
 * each admitted client's session on a thread of its own. run() prepares the sockets, publishes
 * them and stays in serve(), which polls them together with an eventfd. stop() and each ending
 * session write to that eventfd, so the loop wakes to join finished threads or to leave. The mutex
 * guards the session list, the stop flag, the state and the sockets that these threads share.
 * Before run() closes the sockets it interrupts and joins the sessions still in the list.
 */
#include "transfer/ftp/engine.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <Poco/Net/DNS.h>
#include <Poco/Net/HostEntry.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>

#include "transfer/ftp/session.h"

namespace lorvane::ftp {

namespace {

// Broken connections and full disks must come back as errors, not end the process.
void blockWriteSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGXFSZ);
    // A signal mask belongs to the calling thread, so each session thread has to do this for
    // itself.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

// A reverse lookup can take long, so this is called on the session's thread, where it holds up
// neither the accept loop nor other clients. A failed lookup falls back to the address in digits.
std::string clientName(const Poco::Net::IPAddress& address, bool dontResolve) {
    if (!dontResolve) {
        try {
            return Poco::Net::DNS::hostByAddress(address).name();
        } catch (const Poco::Exception&) {
        }
    }
    return address.toString();
}

}  // namespace

Engine::Engine() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wakeFd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

// An ending session still writes to this descriptor, so it may close only after run() has joined
// the session threads.
Engine::~Engine() {
    ::close(wakeFd_);
}

void Engine::setLogCallback(LogCallback callback) {
    std::lock_guard guard(lock_);
    log_ = std::move(callback);
}

// The callback is copied under the lock and called without it, so it may call back into the
// engine. The mutex is not recursive: never call this with the lock held.
void Engine::log(int level, const std::string& message) {
    LogCallback callback;
    {
        std::lock_guard guard(lock_);
        callback = log_;
    }
    if (callback) {
        callback(level, message);
    }
}

bool Engine::fail(const std::string& message) {
    log(kLogError, message);
    std::lock_guard guard(lock_);
    failure_ = message;
    state_ = State::Failed;
    // A stop meant for this failed run must not end the next one.
    stopRequested_ = false;
    stateChanged_.notify_all();
    return false;
}

bool Engine::run(const Options& options, const std::string& root) {
    char real[PATH_MAX];
    if (::realpath(root.c_str(), real) == nullptr) {
        return fail("Cannot serve " + root + ": " + std::strerror(errno));
    }
    // Both sockets stay local until they are ready, so an early return closes them and stop()
    // never meets a half-prepared one.
    auto listener = std::make_unique<Poco::Net::ServerSocket>();
    try {
        // Address reuse lets a restart take the port at once; port reuse would let a second
        // server share a taken port, so it stays off.
        listener->bind(Poco::Net::SocketAddress("0.0.0.0", options.port), true, false);
        listener->listen(64);
        // A client can vanish between poll() and accept4(); a blocking socket would then hold the
        // loop, and with it a stop.
        listener->setBlocking(false);
    } catch (const Poco::Exception& error) {
        return fail("Cannot listen on port " + std::to_string(options.port) + ": " +
                    error.message());
    }
    // The same port on IPv6 alone (IPv4 clients keep their own socket and plain addresses).
    // A system without IPv6 is served on IPv4.
    auto listener6 = std::make_unique<Poco::Net::ServerSocket>();
    try {
        // The port is read back from the IPv4 socket, so with port 0 both families share the one
        // the system picked.
        listener6->bind6(Poco::Net::SocketAddress("::", listener->address().port()), true, false,
                         true);
        listener6->listen(64);
        listener6->setBlocking(false);
    } catch (const Poco::Exception& error) {
        log(kLogWarning, "Not listening on IPv6: " + error.message());
        listener6.reset();
    }
    {
        // The flag is checked and the sockets are published under one lock: a stop() is either
        // seen here or finds the sockets to shut down.
        std::lock_guard guard(lock_);
        if (stopRequested_) {
            stopRequested_ = false;
            state_ = State::Ended;
            stateChanged_.notify_all();
            return true;
        }
        listener_ = std::move(listener);
        listener6_ = std::move(listener6);
        port_ = listener_->address().port();
        state_ = State::Listening;
        stateChanged_.notify_all();
    }
    log(kLogInfo, "Listening on port " + std::to_string(port_));
    const SessionConfig config{
        options, root, PathResolver(real, options.allowDotFiles, locks_),
        [this](int level, const std::string& message) { log(level, message); }, changes_};
    // Session threads hold a reference to `config`, which lives in this frame, so reap(true) must
    // join them before run() returns.
    serve(config);
    reap(true);
    std::lock_guard guard(lock_);
    listener_.reset();
    listener6_.reset();
    stopRequested_ = false;
    state_ = State::Ended;
    stateChanged_.notify_all();
    return true;
}

void Engine::serve(const SessionConfig& config) {
    const int listening = listener_->impl()->sockfd();
    const int listening6 = listener6_ ? listener6_->impl()->sockfd() : -1;
    while (true) {
        // Without IPv6 the third descriptor is -1: poll() is told of two entries and the loop
        // below skips the third.
        pollfd watch[3] = {{wakeFd_, POLLIN, 0}, {listening, POLLIN, 0}, {listening6, POLLIN, 0}};
        if (::poll(watch, listening6 >= 0 ? 3 : 2, -1) < 0 && errno != EINTR) {
            return;
        }
        if (watch[0].revents != 0) {
            // One read takes the whole count, so three sessions ending together need one pass.
            // Reading before reap() and the stop check keeps a later wake pending for the next
            // poll().
            eventfd_t count;
            eventfd_read(wakeFd_, &count);
            reap(false);
        }
        {
            // Checked before accepting, because the shutdown in stop() makes the listening sockets
            // ready too.
            std::lock_guard guard(lock_);
            if (stopRequested_) {
                return;
            }
        }
        for (int i = 1; i < 3; ++i) {
            if (watch[i].fd >= 0 && watch[i].revents != 0) {
                acceptFrom(config, watch[i].fd);
            }
        }
    }
}

// Takes one client a call; others waiting keep the socket readable, so the next poll() returns at
// once.
void Engine::acceptFrom(const SessionConfig& config, int listening) {
    const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
        try {
            admit(config, Poco::Net::StreamSocket(new Poco::Net::StreamSocketImpl(fd)));
        } catch (const Poco::Exception&) {
            // The client gave up before we took it.
        }
        return;
    }
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // The waiting client would make the listening socket ready again at once: give the
        // sessions a moment to end (each ending signals the eventfd) instead of spinning.
        log(kLogWarning, std::string("Cannot accept a client: ") + std::strerror(errno));
        // The eventfd is polled but not read, so serve() still finds the count and reaps.
        pollfd wake{wakeFd_, POLLIN, 0};
        ::poll(&wake, 1, 200);
    }
}

void Engine::admit(const SessionConfig& config, Poco::Net::StreamSocket socket) {
    socket.setBlocking(true);
    // Held to the end: a stop() either comes first and is seen here, or finds the new session in
    // the list and interrupts it.
    std::lock_guard guard(lock_);
    if (stopRequested_) {
        return;
    }
    const auto address = socket.peerAddress().host();
    size_t running = 0;
    size_t fromAddress = 0;
    for (const auto& slot : sessions_) {
        // A finished slot may still wait for reap(); it no longer counts against the limits.
        if (!slot.finished) {
            ++running;
            fromAddress += slot.session->control().peer().host() == address ? 1 : 0;
        }
    }
    // The newcomer is not in the count: with a limit of 5, five running sessions turn the sixth
    // away.
    const bool full = running >= config.options.maxClients;
    if (full || fromAddress >= config.options.maxClientsPerAddress) {
        const std::string refusal =
            full ? "421 Too many connections; try again later.\r\n"
                 : "421 Too many connections from your address; try again later.\r\n";
        ::send(socket.impl()->sockfd(), refusal.data(), refusal.size(),
               MSG_NOSIGNAL | MSG_DONTWAIT);
        return;  // the socket closes as it goes
    }
    // The thread keeps a reference to this list element, which stays valid while others come and
    // go and when reap() splices it into another list.
    auto& slot = sessions_.emplace_back();
    slot.session = std::make_unique<Session>(config, std::move(socket));
    Session* session = slot.session.get();
    slot.thread = std::thread([this, session, &slot, &config] {
        blockWriteSignals();
        log(kLogInfo, "Connection from " +
                          clientName(session->control().peer().host(), config.options.dontResolve));
        session->run();
        std::lock_guard guard(lock_);
        slot.finished = true;
        wake();
    });
}

// Slots are moved out under the lock but joined without it, since an ending thread needs the lock
// to mark itself finished. With `all`, every session is interrupted before the first join, so they
// wind down side by side.
void Engine::reap(bool all) {
    std::list<Slot> ended;
    {
        std::lock_guard guard(lock_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            if (all) {
                it->session->interrupt();
            }
            // Taken before the splice, after which `it` belongs to the other list.
            auto next = std::next(it);
            if (all || it->finished) {
                ended.splice(ended.end(), sessions_, it);
            }
            it = next;
        }
    }
    for (auto& slot : ended) {
        slot.thread.join();
    }
}

void Engine::stop() {
    std::lock_guard guard(lock_);
    // Set before the shutdown and the wake, so the loop finds it whichever rouses it. Before run()
    // has published its sockets, this flag alone carries the stop.
    stopRequested_ = true;
    if (listener_) {
        // Refuses new clients from this moment; the accept loop closes the sockets.
        ::shutdown(listener_->impl()->sockfd(), SHUT_RDWR);
    }
    if (listener6_) {
        ::shutdown(listener6_->impl()->sockfd(), SHUT_RDWR);
    }
    for (auto& slot : sessions_) {
        slot.session->interrupt();
    }
    wake();
}

void Engine::wake() {
    eventfd_write(wakeFd_, 1);
}

uint16_t Engine::waitUntilListening() {
    std::unique_lock guard(lock_);
    stateChanged_.wait(guard, [this] { return state_ != State::Idle; });
    return state_ == State::Listening ? port_ : 0;
}

std::string Engine::failure() const {
    std::lock_guard guard(lock_);
    return failure_;
}

}  // namespace lorvane::ftp
