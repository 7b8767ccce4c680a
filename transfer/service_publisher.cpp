#include "transfer/service_publisher.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

namespace lorvane {

namespace {

// Alternative names tried before giving up ("name #2", "name #3", ...).
constexpr int kMaxCollisions = 50;

}  // namespace

ServicePublisher::ServicePublisher(std::string type, uint16_t port, Listener listener)
    : type_(std::move(type)), port_(port), listener_(std::move(listener)) {
    poll_ = avahi_threaded_poll_new();
    if (poll_ == nullptr) {
        settle(State::failed);
        return;
    }
    // Without a daemon this fails at once; a running one calls clientChanged from in here.
    int error = 0;
    client_ = avahi_client_new(
        avahi_threaded_poll_get(poll_), AvahiClientFlags(0),
        [](AvahiClient* client, AvahiClientState state, void* publisher) {
            clientChanged(client, state, publisher);
        },
        this, &error);
    if (client_ == nullptr || avahi_threaded_poll_start(poll_) < 0) {
        settle(State::failed);
    }
}

ServicePublisher::~ServicePublisher() {
    if (poll_ != nullptr) {
        avahi_threaded_poll_stop(poll_);
    }
    if (client_ != nullptr) {
        avahi_client_free(client_);  // withdraws the service with its entry group
    }
    if (poll_ != nullptr) {
        avahi_threaded_poll_free(poll_);
    }
}

ServicePublisher::Status ServicePublisher::status() const {
    std::lock_guard guard(mutex_);
    return status_;
}

ServicePublisher::Status ServicePublisher::waitUntilSettled(
    std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    settled_.wait_for(lock, timeout, [this] { return status_.state != State::publishing; });
    return status_;
}

void ServicePublisher::clientChanged(AvahiClient* client, int state, void* publisher) {
    auto& self = *static_cast<ServicePublisher*>(publisher);
    switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            self.addService(client);
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The host is being renamed: the service follows once the daemon runs again.
            if (self.group_ != nullptr) {
                avahi_entry_group_reset(self.group_);
            }
            break;
        case AVAHI_CLIENT_FAILURE:
            self.settle(State::failed);
            break;
        default:
            break;
    }
}

void ServicePublisher::groupChanged(AvahiEntryGroup* group, int state, void* publisher) {
    auto& self = *static_cast<ServicePublisher*>(publisher);
    switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            self.settle(State::published);
            break;
        case AVAHI_ENTRY_GROUP_COLLISION:
            self.takeAlternativeName();
            avahi_entry_group_reset(group);
            self.addService(avahi_entry_group_get_client(group));
            break;
        case AVAHI_ENTRY_GROUP_FAILURE:
            self.settle(State::failed);
            break;
        default:
            break;
    }
}

void ServicePublisher::addService(AvahiClient* client) {
    if (name_.empty()) {
        // Avahi refuses an empty name, where Bonjour would take the device's name.
        const char* host = avahi_client_get_host_name(client);
        name_ = host != nullptr ? host : "Lorvane";
    }
    if (group_ == nullptr) {
        group_ = avahi_entry_group_new(
            client,
            [](AvahiEntryGroup* group, AvahiEntryGroupState state, void* publisher) {
                groupChanged(group, state, publisher);
            },
            this);
        if (group_ == nullptr) {
            return settle(State::failed);
        }
    }
    if (!avahi_entry_group_is_empty(group_)) {
        return;
    }
    while (true) {
        const int error = avahi_entry_group_add_service(
            group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), name_.c_str(),
            type_.c_str(), kDomain, nullptr, port_, nullptr);
        if (error == AVAHI_ERR_COLLISION) {
            // Another service of this type, on this machine, has the name already.
            if (collisions_ >= kMaxCollisions) {
                return settle(State::failed);
            }
            takeAlternativeName();
            continue;
        }
        if (error < 0 || avahi_entry_group_commit(group_) < 0) {
            return settle(State::failed);
        }
        return;
    }
}

void ServicePublisher::takeAlternativeName() {
    char* alternative = avahi_alternative_service_name(name_.c_str());
    name_ = alternative;
    avahi_free(alternative);
    ++collisions_;
}

void ServicePublisher::settle(State state) {
    Status status;
    {
        std::lock_guard guard(mutex_);
        status_.state = state;
        if (state == State::published) {
            status_.serviceName = name_;
            const char* host = avahi_client_get_host_name(client_);
            status_.hostName = host != nullptr ? host : "";
        }
        status = status_;
    }
    settled_.notify_all();
    if (listener_) {
        listener_(status);
    }
}

}  // namespace lorvane
