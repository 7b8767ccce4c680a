// The FTP server facade: its fixed options, the reports its delegate gets and stopping.
#include <filesystem>
#include <mutex>

#include <Poco/Net/FTPClientSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>
#include <gtest/gtest.h>

#include "support/test_media.h"
#include "support/wait.h"
#include "transfer/ftp/ftp_server.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// Turns each callback into one line of text, kept in the order of arrival, so a test can compare a
// whole session with a list. The mutex lets the server report from its own thread while the test
// reads.
class RecordingDelegate : public FTPServerDelegate {
  public:
    void ftpServerDeleteItemAtPath(FTPServer&, const std::string& path) override {
        record("delete " + path);
    }
    void ftpServerMoveItemAtPath(FTPServer&, const std::string& path,
                                 const std::string& toPath) override {
        record("move " + path + " -> " + toPath);
    }
    void ftpServerUpdateItemAtPath(FTPServer&, const std::string& path) override {
        record("update " + path);
    }
    // Hands out a copy made under the lock, so the caller can compare it while further reports
    // arrive.
    std::vector<std::string> reports() {
        std::lock_guard guard(lock_);
        return reports_;
    }

  private:
    void record(const std::string& report) {
        std::lock_guard guard(lock_);
        reports_.push_back(report);
    }
    std::mutex lock_;
    std::vector<std::string> reports_;
};

TEST(FTPServerTest, StartsTheEngineWithItsFixedOptions) {
    // The port must come through unchanged, at the top of the 16-bit range as well as at 0, which
    // the tests below use to get any free port.
    for (const uint16_t port : {uint16_t{2121}, uint16_t{65535}, uint16_t{0}}) {
        const auto options = FTPServer::options(port);
        EXPECT_EQ(options.port, port);
        EXPECT_TRUE(options.anonymousCanCreateDirs);
        EXPECT_TRUE(options.dontResolve);
        EXPECT_TRUE(options.allowDotFiles);
        EXPECT_TRUE(options.customerProof);
        // The limits and time-outs stay the engine's own.
        EXPECT_EQ(options.maxClients, ftp::Options{}.maxClients);
        EXPECT_EQ(options.idleTimeout, ftp::Options{}.idleTimeout);
    }
}

TEST(FTPServerTest, ReportsChangesWithTheRootAsGiven) {
    const auto base = test::scratchFolder("facade");
    fs::create_directories(base / "Documents" / "Movies");
    // Reached through a link, and with a trailing slash: reports keep the root string.
    fs::create_symlink(base / "Documents", base / "Docs");
    const std::string root = (base / "Docs").string() + "/";
    auto delegate = std::make_shared<RecordingDelegate>();
    auto server = std::make_unique<FTPServer>(root, 0, delegate);
    // Port 0 marks a server that did not start; going on would leave the client nothing to connect
    // to.
    ASSERT_NE(server->port(), 0) << server->failure();

    Poco::Net::FTPClientSession client("127.0.0.1", server->port());
    client.setTimeout(Poco::Timespan(60, 0));
    client.login("anonymous", "me@");
    client.beginUpload("Movies/a].avi") << "movie";
    // Waits for the server's final reply to the upload, so the file is complete before the rename.
    client.endUpload();
    // The new name is relative to the root, so the file also leaves Movies. Square brackets
    // enclose both paths in the engine's own rename notice, which makes names containing them the
    // hard case.
    client.rename("Movies/a].avi", "b [1].avi");
    client.createDirectory("Old");
    client.rename("b [1].avi", "Old/c.avi");
    client.remove("Old/c.avi");
    client.removeDirectory("Old");
    client.close();

    const std::string d = base.string() + "/Docs";
    // Six changes give five reports: creating "Old" is not reported. The paths keep "Docs" instead
    // of the link's target, and the root's trailing slash is not doubled.
    EXPECT_EQ(delegate->reports(),
              (std::vector<std::string>{"update " + d + "/Movies/a].avi",
                                        "move " + d + "/Movies/a].avi -> " + d + "/b [1].avi",
                                        "move " + d + "/b [1].avi -> " + d + "/Old/c.avi",
                                        "delete " + d + "/Old/c.avi", "delete " + d + "/Old"}));
    EXPECT_TRUE(fs::is_directory(base / "Documents" / "Movies"));
}

TEST(FTPServerTest, DestructionClosesThePort) {
    const auto base = test::scratchFolder("facade");
    auto delegate = std::make_shared<RecordingDelegate>();
    auto server = std::make_unique<FTPServer>(base.string(), 0, delegate);
    // Kept in a variable because the server is gone when the port is tried again.
    const uint16_t port = server->port();
    ASSERT_NE(port, 0);
    Poco::Net::FTPClientSession connected("127.0.0.1", port);
    connected.login("anonymous", "");
    // Destroyed while a client is still logged in, so an open session must not hold up the
    // destructor. The connection attempt follows without waiting: the port has to be closed once
    // reset() returns.
    server.reset();
    EXPECT_THROW(Poco::Net::StreamSocket(Poco::Net::SocketAddress("127.0.0.1", port)),
                 Poco::Net::ConnectionRefusedException);
}

TEST(FTPServerTest, APortInUseLeavesNoServer) {
    const auto base = test::scratchFolder("facade");
    // Port 0 lets the system pick a free port, and the socket holds it until the test ends.
    Poco::Net::ServerSocket taken(Poco::Net::SocketAddress("0.0.0.0", 0));
    // A failed start does not throw: the object exists, with port 0 and the reason in failure().
    FTPServer server(base.string(), taken.address().port(), {});
    EXPECT_EQ(server.port(), 0);
    EXPECT_NE(server.failure().find("Cannot listen"), std::string::npos);
}

TEST(FTPServerTest, AGoneDelegateGetsNothing) {
    const auto base = test::scratchFolder("facade");
    auto delegate = std::make_shared<RecordingDelegate>();
    FTPServer server(base.string(), 0, delegate);
    // Drops the test's own reference before the first change. There is nothing left to inspect, so
    // the test passes when both commands succeed; the client throws on an error reply.
    delegate.reset();
    Poco::Net::FTPClientSession client("127.0.0.1", server.port());
    client.login("anonymous", "");
    client.createDirectory("x");
    client.removeDirectory("x");
    client.close();
}

}  // namespace
}  // namespace lorvane
