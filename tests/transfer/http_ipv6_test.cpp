// The server on IPv6: clients on [::1] are served like those on 127.0.0.1, the Host check
// takes this machine's IPv6 literals and no other, and the address lines name the IPv6
// address.
#include "http_test_fixture.h"
#include "transfer/address_text.h"
#include "transfer/wifi_address.h"

namespace lorvane {
namespace {

using namespace test;

// A whole request to [::1]:port with the Host given; status 0 when nothing answered.
Answer getOverIPv6(uint16_t port, const std::string& target, const std::string& host) {
    Answer answer;
    try {
        Poco::Net::HTTPClientSession session(Poco::Net::SocketAddress("::1", port));
        session.setTimeout(Poco::Timespan(20, 0));
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, target,
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        request.setHost(host);
        request.set("Host", host);
        session.sendRequest(request);
        std::istream& in = session.receiveResponse(answer.response);
        Poco::StreamCopier::copyToString(in, answer.body);
        answer.status = answer.response.getStatus();
    } catch (const Poco::Exception& error) {
        answer.body = "(no answer: " + error.displayText() + ")";
    }
    return answer;
}

bool hasIPv6Loopback() {
    const int probe = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 loopback{};
    loopback.sin6_family = AF_INET6;
    loopback.sin6_addr = in6addr_loopback;
    const bool bound =
        probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0;
    if (probe >= 0) {
        ::close(probe);
    }
    return bound;
}

TEST_F(HttpServerTest, IPv6ClientsAreServed) {
    if (!hasIPv6Loopback()) {
        GTEST_SKIP() << "no IPv6 on this machine";
    }
    std::ofstream(root_ / "a.txt") << "a";
    const std::string port = ":" + std::to_string(this->port());
    std::vector<std::string> own = {"[::1]" + port, "[::1]", "[0:0:0:0:0:0:0:1]" + port};
    if (const auto address = wifiAddress6(); !address.empty()) {
        own.push_back("[" + address + "]" + port);
    }
    for (const auto& host : own) {
        EXPECT_EQ(getOverIPv6(this->port(), "/fileexists?path=/a.txt", host).body, ok()) << host;
    }
    EXPECT_EQ(getOverIPv6(this->port(), "/getfile?path=/a.txt", own.front()).body, "a");
    for (const std::string& host : {"[::2]" + port, "[2001:db8::1]" + port, "[fe80::1]" + port,
                                    std::string("[::ffff:203.0.113.9]")}) {
        EXPECT_EQ(getOverIPv6(this->port(), "/fileexists?path=/a.txt", host).status, 421) << host;
    }
    // IPv4 clients of the same socket are still served.
    EXPECT_EQ(get("/fileexists?path=/a.txt").body, ok());
}

TEST(AddressText, NamesEveryAddress) {
    struct Case {
        std::string address6, host, expected;
    };
    for (const Case& c : std::vector<Case>{
             {"", "", "• http://192.0.2.7:8080"},
             {"fd00::2", "", "• http://192.0.2.7:8080\n• http://[fd00::2]:8080"},
             {"2001:db8::5", "desk",
              "• http://192.0.2.7:8080\n• http://[2001:db8::5]:8080\n• http://desk.local:8080"},
         }) {
        EXPECT_EQ(addressText("http", "192.0.2.7", 8080, c.host, c.address6), c.expected);
    }
}

// The IPv6 address told to clients is one a browser can use: never link-local or loopback.
TEST(WifiAddress, IPv6IsUsableFromAnotherComputer) {
    const auto address = wifiAddress6();
    if (address.empty()) {
        GTEST_SKIP() << "no global IPv6 address here";
    }
    in6_addr parsed{};
    ASSERT_EQ(inet_pton(AF_INET6, address.c_str(), &parsed), 1) << address;
    EXPECT_FALSE(IN6_IS_ADDR_LINKLOCAL(&parsed)) << address;
    EXPECT_FALSE(IN6_IS_ADDR_LOOPBACK(&parsed)) << address;
}

}  // namespace
}  // namespace lorvane
