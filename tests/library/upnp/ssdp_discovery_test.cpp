// SSDP discovery against a real minidlna on a multicast-capable interface of this machine.
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "library/upnp/ssdp_discovery.h"
#include "support/minidlna_server.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

using Interface = test::MulticastInterface;

// An SSDP advertisement as a device sends it, multicast on `interface` with loopback on (minidlna
// turns it off for its own, so they never reach a control point on the same machine).
void advertise(const Interface& interface, const std::string& nts, const std::string& udn,
               const std::string& location) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &interface.address, sizeof interface.address);
    const unsigned char loop = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    const std::string type = kMediaServerDeviceType;
    std::string message =
        "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"
        "CACHE-CONTROL: max-age=1800\r\n"
        "NT: " +
        type + "\r\nNTS: " + nts + "\r\nUSN: " + udn + "::" + type +
        "\r\nSERVER: Linux/6 UPnP/1.0 LorvaneTest/1\r\n";
    if (!location.empty()) {
        message += "LOCATION: " + location + "\r\n";
    }
    message += "\r\n";
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(1900);
    group.sin_addr.s_addr = htonl(0xeffffffa);  // 239.255.255.250
    EXPECT_EQ(::sendto(fd, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&group),
                       sizeof group),
              static_cast<ssize_t>(message.size()));
    ::close(fd);
}

// Wakes the test whenever the table has changed.
class ChangeSignal : public DeviceTableObserver {
  public:
    void deviceTableDidChange() override {
        std::lock_guard guard(lock);
        ++changes;
        signal.notify_all();
    }
    bool waitFor(const std::function<bool()>& done) {
        std::unique_lock guard(lock);
        return signal.wait_for(guard, std::chrono::seconds(60), done);
    }
    std::mutex lock;
    std::condition_variable signal;
    int changes = 0;
};

bool listed(DeviceTable& table, const std::string& udn) {
    for (const auto& server : table.mediaServers()) {
        if (server.udn == udn) {
            return true;
        }
    }
    return false;
}

TEST(SsdpDiscovery, FindsServersBySearchAndAdvertisementAndDropsThemAtByeBye) {
    const Interface interface = test::multicastInterface();
    if (interface.name.empty()) {
        GTEST_SKIP() << "no interface here can multicast: SSDP cannot be tried";
    }
    const auto folder = test::scratchFolder("ssdp");
    ASSERT_TRUE(test::makeClip(folder / "media" / "song.mp3", "audio", "Ünïcode song"));
    auto server = std::make_unique<test::MinidlnaServer>(
        folder / "server", std::vector<test::MinidlnaServer::MediaFolder>{{'A', folder / "media"}},
        "Lorvane SSDP " + std::to_string(::getpid()), interface.name);
    std::string reason;
    ASSERT_TRUE(server->start(reason)) << reason;
    const std::string udn = "uuid:" + server->uuid();

    SsdpDiscovery& discovery = SsdpDiscovery::shared();
    auto signal = std::make_shared<ChangeSignal>();
    discovery.deviceTable()->addObserver(signal);
    // Searched for, and found from its answer or its own alive announcements.
    ASSERT_TRUE(discovery.search());
    ASSERT_TRUE(signal->waitFor([&] {
        if (!listed(*discovery.deviceTable(), udn)) {
            discovery.search();  // answers to a search can be lost on a busy network
            return false;
        }
        return true;
    })) << "not found on "
        << interface.name;
    for (const auto& found : discovery.deviceTable()->mediaServers()) {
        if (found.udn == udn) {
            EXPECT_EQ(found.friendlyName, "Lorvane SSDP " + std::to_string(::getpid()));
            EXPECT_EQ(found.deviceType, kMediaServerDeviceType);
            EXPECT_FALSE(found.contentDirectoryControlURL.empty());
        }
    }

    // A device that announces itself alive is added; bye-bye removes it, and the server too.
    const std::string other =
        "uuid:4c6f7276-616e-6554-6573-" + std::to_string(100000000000 + ::getpid());
    ASSERT_TRUE(signal->waitFor([&] {
        if (!listed(*discovery.deviceTable(), other)) {
            advertise(interface, "ssdp:alive", other, server->descriptionURL());
            return false;
        }
        return true;
    }));
    for (const std::string& leaving : {other, udn}) {
        ASSERT_TRUE(signal->waitFor([&] {
            if (listed(*discovery.deviceTable(), leaving)) {
                advertise(interface, "ssdp:byebye", leaving, {});
                return false;
            }
            return true;
        })) << leaving;
    }
}

}  // namespace
}  // namespace lorvane
