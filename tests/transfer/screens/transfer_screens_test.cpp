// The "HTTP Server" and "FTP Server" screens on the offscreen platform: the addresses they show,
// their servers answering real clients, reports reaching the delegate on the main thread, Stop
// and the no-network alert releasing the server. No DNS-SD daemon is reachable here (the system
// bus address leads nowhere), so the addresses end in the not-published form.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <Poco/Net/FTPClientSession.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "platform/defaults.h"
#include "platform/navigation_controller.h"
#include "platform/preference_keys.h"
#include "platform/theme.h"
#include "support/qt_events.h"
#include "transfer/screens/ftp_file_manager_controller.h"
#include "transfer/screens/http_file_manager_controller.h"
#include "transfer/wifi_address.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// What a delegate heard, and whether it heard it on the main thread.
struct Heard : HTTPFileManagerControllerDelegate, FTPFileManagerControllerDelegate {
    void httpFileManagerControllerDeleteItemAtPath(HTTPFileManagerController&,
                                                   const std::string& path) override {
        record("delete " + path);
    }
    void httpFileManagerControllerMoveItemAtPath(HTTPFileManagerController&,
                                                 const std::string& path,
                                                 const std::string& toPath) override {
        record("move " + path + " " + toPath);
    }
    void httpFileManagerControllerUploadFileAtPath(HTTPFileManagerController&,
                                                   const std::string& path) override {
        record("upload " + path);
    }
    void ftpFileManagerControllerMoveItemAtPath(FTPFileManagerController&, const std::string& path,
                                                const std::string& toPath) override {
        record("move " + path + " " + toPath);
    }
    void ftpFileManagerControllerUploadFileAtPath(FTPFileManagerController&,
                                                  const std::string& path) override {
        record("upload " + path);
    }
    void record(const std::string& event) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread()) << event;
        events.push_back(event);
    }
    std::vector<std::string> events;
};

// Whether something accepts TCP connections on 127.0.0.1:port.
bool accepts(uint16_t port) {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return connected;
}

class TransferScreensTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/lorvane-test-bus", 1);
        theme::apply(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        base_ = fs::path(LORVANE_TEST_OUTPUT_DIR) / test->name();
        fs::remove_all(base_);
        documents_ = base_ / "Documents";
        fs::create_directories(documents_);
        fs::create_directories(resources_);
    }

    QString addresses(const QWidget& screen) {
        return screen.findChild<QLabel*>(QStringLiteral("addressLabel"))->text();
    }
    // The screen as a user sees it, in a navigation stack over another screen, grabbed into
    // the build tree.
    void screenshot(QWidget& window, const QString& name) {
        window.resize(700, 420);
        window.grab().save(QString::fromStdString((fs::path(LORVANE_TEST_OUTPUT_DIR)).string()) +
                           "/" + name + ".png");
    }

    fs::path base_, documents_;
    fs::path resources_ = fs::path(LORVANE_RESOURCE_DIR) / "NetworkFileManager";
};

TEST_F(TransferScreensTest, HttpScreenShowsItsAddressServesAndStops) {
    auto heard = std::make_shared<Heard>();
    auto* root = new ViewController;
    NavigationController navigation(root);
    auto* screen =
        new HTTPFileManagerController(documents_.string(), resources_.string(), "127.0.0.1");
    screen->setDelegate(heard);
    const uint16_t port = screen->port();
    navigation.pushViewController(screen);
    navigation.show();
    EXPECT_EQ(screen->title(), "HTTP Server");
    EXPECT_EQ(addresses(*screen), "Please wait...");
    // This machine's IPv6 address, when it has one, on a line of its own.
    const std::string address6 = wifiAddress6();
    const QString expected = QStringLiteral("• http://127.0.0.1:%1").arg(port) +
                             (address6.empty() ? QString()
                                               : QStringLiteral("\n• http://[%1]:%2")
                                                     .arg(QString::fromStdString(address6))
                                                     .arg(port));
    ASSERT_TRUE(test::processEventsUntil([&] { return addresses(*screen) == expected; }))
        << addresses(*screen).toStdString();
    screenshot(navigation, QStringLiteral("http-file-manager"));

    // A browser's request reaches Documents, and the report the delegate on the main thread.
    std::string answer;
    std::thread client([&] {
        Poco::Net::HTTPClientSession session("127.0.0.1", port);
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, "/createdir?path=/Movies",
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        session.sendRequest(request);
        Poco::Net::HTTPResponse response;
        Poco::StreamCopier::copyToString(session.receiveResponse(response), answer);
    });
    client.join();
    EXPECT_EQ(answer, "{\"result\":true,\"message\": null,\"data\":null}");
    EXPECT_TRUE(fs::is_directory(documents_ / "Movies"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !heard->events.empty(); }));
    EXPECT_EQ(heard->events,
              std::vector<std::string>{"upload " + (documents_ / "Movies").string()});

    // Stop, by its button in the title bar: the server goes, the screen leaves the stack.
    QSignalSpy stopped(screen, &FileManagerScreen::stopped);
    auto* stop = navigation.findChild<QToolButton*>(QStringLiteral("stopButton"));
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->accessibleName(), "Stop");
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(navigation.topViewController(), root);
    EXPECT_FALSE(accepts(port));
}

TEST_F(TransferScreensTest, FtpScreenShowsItsAddressServesAndStopsByKey) {
    auto heard = std::make_shared<Heard>();
    auto* root = new ViewController;
    NavigationController navigation(root);
    auto* screen = new FTPFileManagerController(documents_.string(), "127.0.0.1");
    screen->setDelegate(heard);
    const uint16_t port = screen->port();
    navigation.pushViewController(screen);
    navigation.show();
    EXPECT_EQ(screen->title(), "FTP Server");
    EXPECT_EQ(addresses(*screen), "Please wait...");
    // This machine's IPv6 address, when it has one, on a line of its own.
    const std::string address6 = wifiAddress6();
    const QString expected =
        QStringLiteral("• ftp://127.0.0.1:%1").arg(port) +
        (address6.empty()
             ? QString()
             : QStringLiteral("\n• ftp://[%1]:%2").arg(QString::fromStdString(address6)).arg(port));
    ASSERT_TRUE(test::processEventsUntil([&] { return addresses(*screen) == expected; }))
        << addresses(*screen).toStdString();
    screenshot(navigation, QStringLiteral("ftp-file-manager"));

    std::ofstream(documents_ / "clip.avi") << "movie";
    std::thread client([&] {
        Poco::Net::FTPClientSession session("127.0.0.1", port, "anonymous", "guest");
        session.rename("clip.avi", "renamed [1].avi");
        session.close();
    });
    client.join();
    EXPECT_TRUE(fs::exists(documents_ / "renamed [1].avi"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !heard->events.empty(); }));
    EXPECT_EQ(heard->events,
              std::vector<std::string>{"move " + (documents_ / "clip.avi").string() + " " +
                                       (documents_ / "renamed [1].avi").string()});

    QSignalSpy stopped(screen, &FileManagerScreen::stopped);
    screen->setFocus();
    QTest::keyClick(screen, Qt::Key_Escape);
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(navigation.topViewController(), root);
    EXPECT_FALSE(accepts(port));
}

// Without a network address the screen says so, and the server goes once the alert is read.
TEST_F(TransferScreensTest, NoNetworkAlertStopsTheServer) {
    auto* root = new ViewController;
    NavigationController navigation(root);
    auto* screen = new FTPFileManagerController(documents_.string(), "");
    const uint16_t port = screen->port();
    QSignalSpy stopped(screen, &FileManagerScreen::stopped);
    navigation.pushViewController(screen);
    navigation.show();
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(test::processEventsUntil([&] {
        alert = screen->findChild<QMessageBox*>(QStringLiteral("noNetworkAlert"));
        return alert != nullptr && alert->isVisible();
    }));
    EXPECT_EQ(alert->windowTitle(), "Error");
    EXPECT_EQ(alert->text(), "Please connect to Wi-Fi network");
    EXPECT_TRUE(accepts(port));  // serving until the alert is dismissed
    screenshot(*alert, QStringLiteral("no-network-alert"));
    QTest::mouseClick(alert->buttons().first(), Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return stopped.count() == 1; }));
    EXPECT_EQ(navigation.topViewController(), root);
    EXPECT_FALSE(accepts(port));
}

TEST_F(TransferScreensTest, EachServerTakesItsLastPortAgainWhileItIsFree) {
    uint16_t http = 0;
    uint16_t ftp = 0;
    {
        FTPFileManagerController first(documents_.string(), "127.0.0.1");
        HTTPFileManagerController web(documents_.string(), resources_.string(), "127.0.0.1");
        ftp = first.port();
        http = web.port();
        EXPECT_NE(ftp, 0);
        EXPECT_NE(http, 0);
        EXPECT_NE(ftp, http);
        EXPECT_TRUE(test::processEventsUntil([&] { return accepts(ftp); }));
        // While the first serves, a second screen of its kind takes a port of its own.
        FTPFileManagerController second(documents_.string(), "127.0.0.1");
        EXPECT_NE(second.port(), ftp);
        EXPECT_NE(second.port(), 0);
    }
    // The last one to start is remembered; once it is gone, the next start takes it again.
    const uint16_t last = static_cast<uint16_t>(Defaults::integer(kFTPServerPortPreference, 0));
    EXPECT_NE(last, 0);
    {
        FTPFileManagerController again(documents_.string(), "127.0.0.1");
        EXPECT_EQ(again.port(), last);
        EXPECT_TRUE(test::processEventsUntil([&] { return accepts(last); }));
        HTTPFileManagerController web(documents_.string(), resources_.string(), "127.0.0.1");
        EXPECT_EQ(web.port(), http);
    }
    // Another program holding the port: a new one, which is remembered in its place.
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;  // the port may still be in TIME_WAIT from the probes above
    setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(last);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    {
        FTPFileManagerController moved(documents_.string(), "127.0.0.1");
        EXPECT_NE(moved.port(), last);
        EXPECT_EQ(Defaults::integer(kFTPServerPortPreference, 0), moved.port());
    }
    ::close(holder);
}

}  // namespace
}  // namespace lorvane
