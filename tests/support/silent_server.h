#pragma once

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lorvane::test {

// A peer that takes every connection on 127.0.0.1 and never answers: what a stalled media
// server or a dead stream looks like to a client. It counts the connections and the clients that
// hung up. After `patience` it drops everything and stops listening, so that code which waits
// for it anyway fails in the end (a long gap for a watchdog) instead of hanging the test.
class SilentServer {
  public:
    explicit SilentServer(std::chrono::seconds patience = std::chrono::seconds(30)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) ||
            ::listen(listener_, 16) ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) ||
            ::pipe(wake_)) {
            throw std::runtime_error("SilentServer: no socket");
        }
        port_ = ntohs(address.sin_port);
        thread_ =
            std::thread([this, patience] { run(std::chrono::steady_clock::now() + patience); });
    }
    ~SilentServer() {
        const char byte = 0;
        (void)!::write(wake_[1], &byte, 1);
        thread_.join();
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int connections() const { return connections_; }
    // Clients that closed their connection: an open that was interrupted ends this way.
    int hangUps() const { return hangUps_; }

  private:
    void run(std::chrono::steady_clock::time_point patienceEnds) {
        std::vector<int> clients;
        for (;;) {
            std::vector<pollfd> watched{{wake_[0], POLLIN, 0}};
            if (listener_ >= 0) {
                watched.push_back({listener_, POLLIN, 0});
            }
            for (const int client : clients) {
                watched.push_back({client, POLLIN, 0});
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                patienceEnds - std::chrono::steady_clock::now());
            const int timeout =
                listener_ >= 0 ? static_cast<int>(std::max<long>(0, left.count())) : -1;
            if (::poll(watched.data(), watched.size(), timeout) == 0) {
                // Out of patience: everyone waiting on us gets an end.
                for (const int client : clients) {
                    ::close(client);
                }
                clients.clear();
                ::close(listener_);
                listener_ = -1;
                continue;
            }
            if (watched[0].revents) {
                break;
            }
            std::vector<int> open;
            for (const pollfd& entry : watched) {
                if (entry.fd == wake_[0] || !entry.revents) {
                    if (entry.fd != wake_[0] && entry.fd != listener_) {
                        open.push_back(entry.fd);
                    }
                    continue;
                }
                if (entry.fd == listener_) {
                    if (const int client = ::accept(listener_, nullptr, nullptr); client >= 0) {
                        open.push_back(client);
                        ++connections_;
                    }
                    continue;
                }
                char buffer[4096];
                if (::recv(entry.fd, buffer, sizeof(buffer), 0) > 0) {
                    open.push_back(entry.fd);  // heard and ignored
                } else {
                    ::close(entry.fd);
                    ++hangUps_;
                }
            }
            clients = std::move(open);
        }
        for (const int client : clients) {
            ::close(client);
        }
        if (listener_ >= 0) {
            ::close(listener_);
        }
    }

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<int> connections_ = 0;
    std::atomic<int> hangUps_ = 0;
    std::thread thread_;
};

}  // namespace lorvane::test
