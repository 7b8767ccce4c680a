// DNS-SD announcement through Avahi. Without a daemon publishing fails quietly; the tests that
// need a daemon run inside run-dns-sd-test.sh, which starts a private one on a private D-Bus in
// a network namespace of its own (LORVANE_DNS_SD_DAEMON=1), and are skipped elsewhere.
#include "transfer/service_publisher.h"

#include "support/eventually.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lorvane {
namespace {

using namespace std::chrono_literals;
using State = ServicePublisher::State;

// Runs a real ServicePublisher and checks it from two sides: the status it reports to its caller,
// and what avahi-browse, a separate process, sees on the network. waitUntilSettled() gives the
// outcome to check, while the callbacks collect what they hear under a mutex. What they collected
// is compared only after the publisher's scope has closed. The network view may lag behind the
// status, so checks through browse() are retried by eventually().
std::string hostName() {
    std::array<char, 256> name{};
    // The last byte is left out of the size and stays zero, so a host name too long for the buffer
    // still ends in NUL.
    gethostname(name.data(), name.size() - 1);
    return name.data();
}

// What `avahi-browse` resolves of the services of our type: "NAME;HOST;PORT" lines.
std::vector<std::string> browse() {
    std::vector<std::string> services;
    // If popen() fails, the pointer is null, pclose is not called and the loop below ends at once,
    // giving an empty list. --terminate makes the tool exit after its listing, without which
    // fgets() would never reach the end.
    std::unique_ptr<FILE, int (*)(FILE*)> output(
        popen("avahi-browse --resolve --terminate --parsable _netclass._tcp 2>/dev/null", "r"),
        pclose);
    std::array<char, 1024> line{};
    while (output && std::fgets(line.data(), line.size(), output.get()) != nullptr) {
        // =;INTERFACE;PROTOCOL;NAME;TYPE;DOMAIN;HOST;ADDRESS;PORT;TXT
        std::vector<std::string> fields;
        std::string text = line.data();
        // Empty fields are kept, so the positions stay fixed: "a;;b" gives "a", "" and "b". The
        // last field ends at text.size(), which moves `at` past the end and stops the loop.
        for (std::size_t at = 0, next; at <= text.size(); at = next + 1) {
            next = text.find(';', at);
            next = next == std::string::npos ? text.size() : next;
            fields.push_back(text.substr(at, next - at));
        }
        // Names come escaped as DNS writes them: "\\032" for a space, "\\035" for "#".
        for (auto& field : fields) {
            // Unescaping comes after the split, so an escaped semicolon in a name cannot shift the
            // fields. The three digits are decimal: "host\\032\\0352" becomes "host #2". The size
            // check makes sure that all three characters are there.
            for (std::size_t at; (at = field.find('\\')) != std::string::npos &&
                                 at + 3 < field.size() && std::isdigit(field[at + 1]);) {
                field.replace(at, 4, 1, static_cast<char>(std::stoi(field.substr(at + 1, 3))));
            }
        }
        // Only lines starting with "=" are resolved and carry a host and port.
        if (fields.size() >= 9 && fields[0] == "=") {
            services.push_back(fields[3] + ";" + fields[6] + ";" + fields[8]);
        }
    }
    return services;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

class WithDaemon : public testing::Test {
  protected:
    void SetUp() override {
        const char* daemon = std::getenv("LORVANE_DNS_SD_DAEMON");
        if (daemon == nullptr || std::string(daemon) != "1") {
            GTEST_SKIP() << "needs the private avahi-daemon of run-dns-sd-test.sh";
        }
    }
};

TEST(ServicePublisherTest, WithoutADaemonPublishingFailsQuietly) {
    const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // Copied, because setenv() below may invalidate the string that getenv() returned. Later `bus`
    // is only compared with null.
    const std::string saved = bus != nullptr ? bus : "";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/lorvane-test-bus", 1);
    std::mutex lock;
    std::vector<State> heard;
    testing::internal::CaptureStderr();
    {
        ServicePublisher publisher(ServicePublisher::kServiceType, 8080,
                                   [&](const ServicePublisher::Status& status) {
                                       std::lock_guard guard(lock);
                                       heard.push_back(status.state);
                                   });
        const auto status = publisher.waitUntilSettled(60s);
        EXPECT_EQ(status.state, State::failed);
        EXPECT_EQ(status.hostName, "");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // One callback in all: no state is reported before the failure, nor another on destruction.
    EXPECT_EQ(heard, std::vector<State>{State::failed});
    // An unset variable and an empty one are different, and `saved` is empty for both, so `bus`
    // decides.
    if (bus != nullptr) {
        setenv("DBUS_SYSTEM_BUS_ADDRESS", saved.c_str(), 1);
    } else {
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
}

TEST_F(WithDaemon, PublishedUnderTheHostNameAndWithdrawnWhenGone) {
    std::vector<std::string> heard;
    std::mutex lock;
    {
        ServicePublisher publisher(ServicePublisher::kServiceType, 40001,
                                   [&](const ServicePublisher::Status& status) {
                                       std::lock_guard guard(lock);
                                       heard.push_back(status.serviceName);
                                   });
        const auto status = publisher.waitUntilSettled(60s);
        ASSERT_EQ(status.state, State::published);
        EXPECT_EQ(status.serviceName, hostName());
        EXPECT_EQ(status.hostName, hostName());
        // Polled inside the scope, because the service is withdrawn when the publisher is
        // destroyed.
        EXPECT_TRUE(test::eventually(
            [] { return contains(browse(), hostName() + ";" + hostName() + ".local;40001"); }));
    }
    EXPECT_EQ(heard, std::vector<std::string>{hostName()});
    EXPECT_TRUE(test::eventually(
        [] { return !contains(browse(), hostName() + ";" + hostName() + ".local;40001"); }));
}

// A second service of the type on the host takes Avahi's alternative name; its address line
// still names the host, not the service.
TEST_F(WithDaemon, ATakenNameGetsTheAlternative) {
    ServicePublisher first(ServicePublisher::kServiceType, 40002);
    // The first must hold the name before the second starts, or it would be open which of them
    // gets the alternative.
    ASSERT_EQ(first.waitUntilSettled(60s).state, State::published);
    ServicePublisher second(ServicePublisher::kServiceType, 40003);
    const auto status = second.waitUntilSettled(60s);
    ASSERT_EQ(status.state, State::published);
    EXPECT_EQ(status.serviceName, hostName() + " #2");
    EXPECT_EQ(status.hostName, hostName());
    // Both services must appear in the same listing, each with its own port.
    EXPECT_TRUE(test::eventually([] {
        const auto services = browse();
        return contains(services, hostName() + ";" + hostName() + ".local;40002") &&
               contains(services, hostName() + " #2;" + hostName() + ".local;40003");
    }));
}

}  // namespace
}  // namespace lorvane
