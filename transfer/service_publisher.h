#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiThreadedPoll;

namespace lorvane {

// Announces one service on the local network over DNS-SD, through the Avahi daemon. The
// service is named after the host; when another service has that name, Avahi's alternative
// name is taken and publishing tried again. Without a daemon publishing fails, silently. The
// service is withdrawn when the publisher goes.
class ServicePublisher {
  public:
    enum class State { publishing, published, failed };
    struct Status {
        State state = State::publishing;
        std::string serviceName;  // the name published under, once published
        std::string hostName;     // the host's name on the local network, before ".local"
    };
    // Called when publishing settles, published or failed: on Avahi's thread, or from the
    // constructor when there is no daemon. A renamed host or a late collision calls it again.
    using Listener = std::function<void(const Status&)>;

    static constexpr const char* kServiceType = "_netclass._tcp";
    static constexpr const char* kDomain = "local.";

    ServicePublisher(std::string type, uint16_t port, Listener listener = {});
    ~ServicePublisher();
    ServicePublisher(const ServicePublisher&) = delete;
    ServicePublisher& operator=(const ServicePublisher&) = delete;

    Status status() const;
    // The status once publishing has settled, or as it is after `timeout`.
    Status waitUntilSettled(std::chrono::milliseconds timeout) const;

  private:
    static void clientChanged(AvahiClient* client, int state, void* publisher);
    static void groupChanged(AvahiEntryGroup* group, int state, void* publisher);
    // On Avahi's thread (or before it runs): adds the service under the current name.
    void addService(AvahiClient* client);
    void takeAlternativeName();
    void settle(State state);

    const std::string type_;
    const uint16_t port_;
    const Listener listener_;

    // Touched on Avahi's thread, or under its poll lock.
    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
    std::string name_;
    int collisions_ = 0;

    // Guarded by mutex_.
    mutable std::mutex mutex_;
    mutable std::condition_variable settled_;
    Status status_;
};

}  // namespace lorvane
