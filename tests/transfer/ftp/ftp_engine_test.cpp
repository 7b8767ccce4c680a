// The engine's life: starting on a port, its limits and time-outs, and stopping.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>
#include <gtest/gtest.h>

#include "transfer/ftp/ftp_engine_fixture.h"

namespace lorvane::test {
namespace {

using FtpEngineTest = FtpEngineFixture;

bool refused(uint16_t port) {
    try {
        Poco::Net::StreamSocket socket(Poco::Net::SocketAddress("127.0.0.1", port));
        return false;
    } catch (const Poco::Net::ConnectionRefusedException&) {
        return true;
    }
}

TEST_F(FtpEngineTest, StoppingClosesTheListeningSocketAtOnceAndEndsSessions) {
    start();
    FtpControlClient client(port_);
    ASSERT_EQ(client.login().code, 230);
    engine_.stop();
    // No wait: the port refuses from the moment stop() returns.
    EXPECT_TRUE(refused(port_));
    EXPECT_TRUE(client.closedByServer());
    runner_.join();
}

TEST_F(FtpEngineTest, StopBeforeRunEndsTheRunAtOnce) {
    engine_.stop();
    EXPECT_TRUE(engine_.run(serverOptions(), root_.string()));
    EXPECT_EQ(engine_.waitUntilListening(), 0);
}

TEST_F(FtpEngineTest, ATakenPortOrAMissingFolderFailTheRun) {
    Poco::Net::ServerSocket taken(Poco::Net::SocketAddress("0.0.0.0", 0));
    auto options = serverOptions();
    options.port = taken.address().port();
    const auto port = std::to_string(options.port);
    EXPECT_FALSE(engine_.run(options, root_.string()));
    EXPECT_EQ(engine_.waitUntilListening(), 0);
    EXPECT_NE(engine_.failure().find("Cannot listen on port " + port), std::string::npos);
    EXPECT_TRUE(logged("3 Cannot listen on port " + port));

    ftp::Engine engine;
    EXPECT_FALSE(engine.run(serverOptions(), (root_ / "missing").string()));
}

TEST_F(FtpEngineTest, ClientsPastTheLimitGet421) {
    auto options = serverOptions();
    options.maxClients = 2;
    start(options);
    auto first = std::make_unique<FtpControlClient>(port_);
    FtpControlClient second(port_);
    EXPECT_EQ(first->read().code, 220);
    EXPECT_EQ(second.read().code, 220);
    FtpControlClient third(port_);
    EXPECT_EQ(third.read().code, 421);
    EXPECT_TRUE(third.closedByServer());
    EXPECT_EQ(first->command("QUIT").code, 221);
    first.reset();
    // The first one's place frees once its session has ended.
    EXPECT_TRUE(eventually([this] { return FtpControlClient(port_).read().code == 220; }));
}

TEST_F(FtpEngineTest, IdleClientsGet421) {
    start();
    FtpControlClient client(port_);
    client.login();
    EXPECT_EQ(client.command("SITE IDLE 1").code, 200);
    EXPECT_EQ(client.read().code, 421);
    EXPECT_TRUE(client.closedByServer());
}

TEST_F(FtpEngineTest, IdleTimeOutOption) {
    auto options = serverOptions();
    options.idleTimeout = std::chrono::seconds(1);
    start(options);
    FtpControlClient client(port_);
    EXPECT_EQ(client.read().code, 220);
    EXPECT_EQ(client.read().code, 421);
}

TEST_F(FtpEngineTest, APassiveConnectionNeverMadeGets425) {
    auto options = serverOptions();
    options.passiveTimeout = std::chrono::seconds(1);
    start(options);
    write(root_ / "a.txt", "a");
    FtpControlClient client(port_);
    client.login();
    EXPECT_EQ(client.command("EPSV").code, 229);
    EXPECT_EQ(client.command("RETR a.txt").code, 150);
    EXPECT_EQ(client.read().code, 425);
    // A transfer command without any PORT or PASV before it.
    EXPECT_EQ(client.command("RETR a.txt").code, 425);
}

TEST_F(FtpEngineTest, AnActiveConnectionThatIsRefusedGets425) {
    start();
    write(root_ / "a.txt", "a");
    // A port that nobody listens on any more.
    uint16_t closed = 0;
    {
        Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
        closed = socket.address().port();
    }
    FtpControlClient client(port_);
    client.login();
    EXPECT_EQ(client
                  .command("PORT 127,0,0,1," + std::to_string(closed / 256) + "," +
                           std::to_string(closed % 256))
                  .code,
              200);
    EXPECT_EQ(client.command("RETR a.txt").code, 150);
    EXPECT_EQ(client.read().code, 425);
}

TEST_F(FtpEngineTest, PassivePortsAcceptOnlyTheClientsAddress) {
    start();
    write(root_ / "a.txt", "abc");
    FtpControlClient client(port_);
    client.login();
    const auto reply = client.command("EPSV");
    const int port = std::stoi(reply.text.substr(reply.text.find("(|||") + 4));
    // Another local address of this machine comes first and is turned away.
    Poco::Net::StreamSocket stranger;
    stranger.impl()->bind(Poco::Net::SocketAddress("127.0.0.2", 0));
    stranger.connect(Poco::Net::SocketAddress("127.0.0.1", port));
    stranger.setReceiveTimeout(Poco::Timespan(60, 0));
    Poco::Net::StreamSocket data(Poco::Net::SocketAddress("127.0.0.1", port));
    data.setReceiveTimeout(Poco::Timespan(60, 0));
    EXPECT_EQ(client.command("RETR a.txt").code, 150);
    EXPECT_EQ(FtpControlClient::readAll(data), "abc");
    EXPECT_EQ(client.read().code, 226);
    char byte;
    int got = 0;
    try {
        got = stranger.receiveBytes(&byte, 1);
    } catch (const Poco::Exception&) {
    }
    EXPECT_EQ(got, 0);
}

TEST_F(FtpEngineTest, WithoutTheOptionsClientsMayDoLess) {
    write(root_ / "a.txt", "a");
    write(root_ / ".hidden", "h");
    start(ftp::Options{.port = 0});
    FtpControlClient client(port_);
    client.login();
    EXPECT_EQ(client.command("MKD new").code, 550);
    EXPECT_EQ(client.command("SIZE .hidden").code, 550);
    EXPECT_EQ(client.command("STOR .profile").code, 550);
    EXPECT_EQ(client.command("SITE CHMOD 000 a.txt").code, 200);
    auto data = client.passiveData();
    EXPECT_EQ(client.command("NLST -a").code, 150);
    EXPECT_EQ(FtpControlClient::readAll(data), "a.txt\r\n");
    EXPECT_EQ(client.read().code, 226);
}

TEST_F(FtpEngineTest, OverlongLinesGet500AndTheConnectionCloses) {
    start();
    FtpControlClient client(port_);
    client.login();
    EXPECT_EQ(client.command("NOOP " + std::string(4090, 'a')).code, 200);  // 4095 bytes
    client.sendRaw("NOOP " + std::string(5000, 'a') + "\r\n");
    EXPECT_EQ(client.read().code, 500);
    EXPECT_TRUE(client.closedByServer());
}

// Silent connections hold no place for long and never every place: one address may hold only
// its share, every address together the total, and a client that has not logged in within the
// login time-out is closed. Logged-in clients keep their own, longer idle time-out.
TEST_F(FtpEngineTest, SilentClientsLockNobodyOut) {
    auto options = serverOptions();
    options.maxClientsPerAddress = 3;
    options.maxClients = 5;
    options.loginTimeout = std::chrono::seconds(2);
    start(options);
    FtpControlClient loggedIn(port_);
    ASSERT_EQ(loggedIn.login().code, 230);
    std::vector<std::unique_ptr<FtpControlClient>> silent;
    for (int i = 0; i < 2; ++i) {
        silent.push_back(std::make_unique<FtpControlClient>("127.0.0.1", port_));
        ASSERT_EQ(silent.back()->read().code, 220);
    }
    // 127.0.0.1 has its three.
    FtpControlClient overAddress("127.0.0.1", port_);
    const auto refusal = overAddress.read();
    EXPECT_EQ(refusal.code, 421);
    EXPECT_NE(refusal.text.find("from your address"), std::string::npos) << refusal.text;
    EXPECT_TRUE(overAddress.closedByServer());
    // Another address is served, up to the total of five.
    FtpControlClient other("127.0.0.1", port_, "127.0.0.2");
    EXPECT_EQ(other.login().code, 230);
    FtpControlClient third("127.0.0.1", port_, "127.0.0.3");
    EXPECT_EQ(third.read().code, 220);
    FtpControlClient overTotal("127.0.0.1", port_, "127.0.0.4");
    const auto full = overTotal.read();
    EXPECT_EQ(full.code, 421);
    EXPECT_EQ(full.text.find("from your address"), std::string::npos) << full.text;

    // The silent ones are closed once the login time-out has passed...
    for (auto& client : silent) {
        const auto timeout = client->read();
        EXPECT_EQ(timeout.code, 421);
        EXPECT_NE(timeout.text.find("Login timeout"), std::string::npos) << timeout.text;
        EXPECT_TRUE(client->closedByServer());
    }
    EXPECT_EQ(third.read().code, 421);
    // ...and their places serve others; the logged-in clients stayed.
    EXPECT_TRUE(eventually([this] {
        FtpControlClient next("127.0.0.1", port_);
        return next.login().code == 230;
    }));
    EXPECT_EQ(loggedIn.command("NOOP").code, 200);
    EXPECT_EQ(other.command("NOOP").code, 200);
}

// The same port on IPv6: extended passive and active data connections with protocol 2.
TEST_F(FtpEngineTest, ClientsOnIpv6UseExtendedCommands) {
    start();
    try {
        Poco::Net::StreamSocket probe(Poco::Net::SocketAddress("::1", port_));
    } catch (const Poco::Exception& error) {
        GTEST_SKIP() << "no IPv6 loopback here: " << error.displayText();
    }
    write(root_ / "a.txt", "six");
    FtpControlClient client("::1", port_);
    ASSERT_EQ(client.login().code, 230);
    EXPECT_EQ(client.command("PASV").code, 425);
    EXPECT_EQ(client.command("EPSV 1").code, 522);
    auto passive = client.passiveData();  // EPSV
    EXPECT_EQ(client.command("RETR a.txt").code, 150);
    EXPECT_EQ(FtpControlClient::readAll(passive), "six");
    EXPECT_EQ(client.read().code, 226);

    Poco::Net::ServerSocket listener;
    listener.bind6(Poco::Net::SocketAddress("::1", 0), false, true);
    listener.listen(1);
    EXPECT_EQ(
        client.command("EPRT |1|127.0.0.1|" + std::to_string(listener.address().port()) + "|").code,
        522);
    EXPECT_EQ(client.command("EPRT |2|::1|" + std::to_string(listener.address().port()) + "|").code,
              200);
    EXPECT_EQ(client.command("RETR a.txt").code, 150);
    auto active = listener.acceptConnection();
    active.setReceiveTimeout(Poco::Timespan(60, 0));
    EXPECT_EQ(FtpControlClient::readAll(active), "six");
    EXPECT_EQ(client.read().code, 226);
}

// Out of descriptors, the accept loop waits for a session to end (or a moment) between tries
// instead of spinning on the waiting client, and takes the client once descriptors are free.
TEST_F(FtpEngineTest, RunningOutOfDescriptorsDoesNotSpin) {
    start();
    const auto warnings = [this] {
        std::lock_guard guard(lock_);
        return std::count_if(log_.begin(), log_.end(), [](const std::string& message) {
            return message.find("Cannot accept a client") != std::string::npos;
        });
    };
    Poco::Net::StreamSocket client(Poco::Net::SocketAddress::IPv4);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    {
        // No descriptor below the lowest free one is left: the server cannot take the client.
        const int lowest = dup(0);
        ASSERT_GE(lowest, 0);
        close(lowest);
        rlimit limited = before;
        limited.rlim_cur = static_cast<rlim_t>(lowest);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limited), 0);
        client.connect(Poco::Net::SocketAddress("127.0.0.1", port_));
        const bool tried = eventually([&] { return warnings() >= 3; });
        const auto count = warnings();
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
        ASSERT_TRUE(tried);
        EXPECT_LT(count, 20) << "the accept loop spun";
    }
    client.setReceiveTimeout(Poco::Timespan(60, 0));
    char greeting[4] = {};
    EXPECT_EQ(client.receiveBytes(greeting, 3), 3);
    EXPECT_STREQ(greeting, "220");
}

}  // namespace
}  // namespace lorvane::test
