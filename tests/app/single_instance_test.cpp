// One application per user and home: a later launch hands its paths over a real local socket.
#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <QDir>
#include <QLocalServer>

#include "support/qt_events.h"

namespace lorvane {
namespace {

QString uniqueName(const char* tag) {
    return SingleInstance::serverName(std::string("/tmp/lorvane-instance-test/") + tag + "-" +
                                      std::to_string(::getpid()));
}

TEST(SingleInstanceTest, NamesDifferPerHome) {
    EXPECT_NE(SingleInstance::serverName("/a"), SingleInstance::serverName("/b"));
    EXPECT_EQ(SingleInstance::serverName("/a"), SingleInstance::serverName("/a"));
    EXPECT_TRUE(
        SingleInstance::serverName("/a").startsWith(QStringLiteral("lorvane-%1-").arg(::getuid())));
}

TEST(SingleInstanceTest, PathsArriveAsBytes) {
    const QString name = uniqueName("handover");
    SingleInstance instance;
    ASSERT_TRUE(instance.listen(name));
    std::vector<std::vector<std::string>> received;
    QObject::connect(&instance, &SingleInstance::filesReceived,
                     [&](const std::vector<std::string>& paths) { received.push_back(paths); });

    // Not valid UTF-8, a space, a newline: the path as the file system has it.
    const std::vector<std::string> paths = {"/home/u/Documents/caf\xe9 song.mp3", "/tmp/a\nb.mkv"};
    std::atomic<int> result = -1;
    std::thread launch([&] { result = SingleInstance::handOver(name, paths) ? 1 : 0; });
    EXPECT_TRUE(test::processEventsUntil([&] { return result != -1; }));
    launch.join();
    EXPECT_EQ(result, 1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.front(), paths);

    // A launch without files only brings the window up.
    result = -1;
    std::thread bare([&] { result = SingleInstance::handOver(name, {}) ? 1 : 0; });
    EXPECT_TRUE(test::processEventsUntil([&] { return result != -1; }));
    bare.join();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received.back().empty());
}

TEST(SingleInstanceTest, NobodyListeningMeansNoHandOver) {
    EXPECT_FALSE(SingleInstance::handOver(uniqueName("nobody"), {"/x"}, 2000));
}

TEST(SingleInstanceTest, ASocketLeftByACrashIsTakenOverButALiveOneIsNot) {
    const QString name = uniqueName("stale");
    const std::string file = (QDir::tempPath() + "/" + name).toStdString();
    // What a crash leaves: a bound socket file that nobody accepts on.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, file.c_str(), sizeof(address.sun_path) - 1);
    ::unlink(file.c_str());
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(stale);

    SingleInstance first;
    EXPECT_TRUE(first.listen(name));
    SingleInstance second;
    EXPECT_FALSE(second.listen(name)) << "the live instance keeps its socket";
}

}  // namespace
}  // namespace lorvane
