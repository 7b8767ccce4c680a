// Files moving through the engine: a real FTP client (POCO's) in passive and active mode,
// restarts, a full disk, and ABOR and STAT heard while a transfer runs.
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include <Poco/Net/FTPClientSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>

#include "transfer/ftp/ftp_engine_fixture.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

std::string randomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator());
    }
    return bytes;
}

class FtpTransferTest : public FtpEngineFixture {
  protected:
    void SetUp() override {
        FtpEngineFixture::SetUp();
        start();
    }
    std::unique_ptr<Poco::Net::FTPClientSession> client(bool passive) {
        auto session = std::make_unique<Poco::Net::FTPClientSession>("127.0.0.1", port_);
        session->setTimeout(Poco::Timespan(60, 0));
        session->login("anonymous", "guest@");
        session->setPassive(passive);
        return session;
    }
    static void upload(Poco::Net::FTPClientSession& session, const std::string& path,
                       const std::string& content) {
        session.beginUpload(path) << content;
        session.endUpload();
    }
    static std::string download(Poco::Net::FTPClientSession& session, const std::string& path) {
        std::string content;
        Poco::StreamCopier::copyToString(session.beginDownload(path), content);
        session.endDownload();
        return content;
    }
    static std::string listing(Poco::Net::FTPClientSession& session, const std::string& path,
                               bool extended) {
        std::string text;
        Poco::StreamCopier::copyToString(session.beginList(path, extended), text);
        session.endList();
        return text;
    }
};

TEST_F(FtpTransferTest, UploadDownloadListRenameDeleteInBothModes) {
    const std::string content = randomBytes(3 << 20, 1);
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        const std::string folder = passive ? "Passive" : "Active";
        auto session = client(passive);
        session->setFileType(Poco::Net::FTPClientSession::TYPE_BINARY);
        session->createDirectory(folder);
        session->setWorkingDirectory(folder);
        upload(*session, "big.bin", content);
        EXPECT_EQ(read(root_ / folder / "big.bin"), content);
        EXPECT_EQ(download(*session, "big.bin"), content);
        // ASCII type changes nothing in the bytes.
        session->setFileType(Poco::Net::FTPClientSession::TYPE_TEXT);
        EXPECT_EQ(download(*session, "/" + folder + "/big.bin"), content);

        EXPECT_EQ(listing(*session, "", false), "big.bin\r\n");
        const std::string line = listing(*session, "", true);
        EXPECT_TRUE(line.starts_with("-rw-r--r--    1 ftp      ftp            3145728 ")) << line;
        EXPECT_TRUE(line.ends_with(" big.bin\r\n")) << line;

        session->rename("big.bin", "renamed ].bin");
        session->remove("renamed ].bin");
        session->setWorkingDirectory("/");
        session->removeDirectory(folder);
        session->close();
    }
    const std::string root = root_.string();
    std::vector<std::string> changes;
    for (const auto& notice : notices()) {
        // Without the transfer statistics, which vary.
        const auto statistics = notice.find("uploaded  (");
        changes.push_back(statistics == std::string::npos ? notice
                                                          : notice.substr(0, statistics + 11));
    }
    EXPECT_EQ(changes,
              (std::vector<std::string>{
                  root + "/Passive/big.bin uploaded  (",
                  "File successfully renamed or moved: [Passive/big.bin]->[Passive/renamed ].bin]",
                  "Deleted " + root + "/Passive/renamed ].bin", "Deleted " + root + "/Passive",
                  root + "/Active/big.bin uploaded  (",
                  "File successfully renamed or moved: [Active/big.bin]->[Active/renamed ].bin]",
                  "Deleted " + root + "/Active/renamed ].bin", "Deleted " + root + "/Active"}));
}

TEST_F(FtpTransferTest, ListingsFollowLsAndShowNothingOutside) {
    write(root_ / "song.mp3", "12345");
    write(root_ / ".hidden", "h");
    fs::create_directories(root_ / "Movies");
    fs::create_symlink(base_, root_ / "up");
    fs::create_symlink("song.mp3", root_ / "alias.mp3");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(root_ / "Movies", old);
    auto session = client(true);
    EXPECT_EQ(listing(*session, "", false), "Movies\r\nalias.mp3\r\nsong.mp3\r\n");
    EXPECT_EQ(listing(*session, "-a", false), ".hidden\r\nMovies\r\nalias.mp3\r\nsong.mp3\r\n");
    const std::string lines = listing(*session, "-la", true);
    EXPECT_NE(lines.find(" .hidden\r\n"), std::string::npos);
    EXPECT_EQ(lines.find("up"), std::string::npos);
    // A folder older than half a year shows its year; a link shows what it points to.
    std::tm local{};
    const std::time_t then = std::chrono::system_clock::to_time_t(
        std::chrono::file_clock::to_sys(fs::last_write_time(root_ / "Movies")));
    localtime_r(&then, &local);
    EXPECT_NE(lines.find(" " + std::to_string(local.tm_year + 1900) + " Movies\r\n"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("drwx"), std::string::npos);
    EXPECT_NE(lines.find("-rw-r--r--    1 ftp      ftp                  5 "), std::string::npos);

    FtpControlClient raw(port_);
    raw.login();
    auto data = raw.passiveData();
    EXPECT_EQ(raw.command("MLSD").code, 150);
    const std::string mlsd = FtpControlClient::readAll(data);
    EXPECT_EQ(raw.read().code, 226);
    EXPECT_NE(mlsd.find(";perm=adfrw;"), std::string::npos) << mlsd;
    EXPECT_NE(mlsd.find("type=dir;modify="), std::string::npos) << mlsd;
    EXPECT_NE(mlsd.find("type=file;size=5;modify="), std::string::npos) << mlsd;
    EXPECT_NE(mlsd.find("; .hidden\r\n"), std::string::npos) << mlsd;
    EXPECT_EQ(mlsd.find(" up\r\n"), std::string::npos) << mlsd;
    EXPECT_EQ(raw.command("MLSD song.mp3").code, 501);
}

TEST_F(FtpTransferTest, RestartResumesADownload) {
    const std::string content = randomBytes(1 << 20, 2);
    write(root_ / "movie.avi", content);
    auto session = client(true);
    for (const size_t offset : {size_t{0}, size_t{1}, content.size() / 2, content.size()}) {
        std::string response;
        EXPECT_EQ(session->sendCommand("REST", std::to_string(offset), response), 350);
        EXPECT_EQ(download(*session, "movie.avi"), content.substr(offset)) << offset;
    }
    // Used once: the next download starts at the beginning again.
    EXPECT_EQ(download(*session, "movie.avi"), content);
}

TEST_F(FtpTransferTest, AFullDiskKeepsThePartialFileForARestart) {
    const std::string content = randomBytes(1 << 20, 3);
    constexpr rlim_t kRoom = 256 * 1024;
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    FtpControlClient raw(port_);
    raw.login();
    raw.command("TYPE I");
    {
        // Files cannot grow past kRoom while this holds: writes then fail as on a full disk.
        rlimit limited = before;
        limited.rlim_cur = kRoom;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        auto data = raw.passiveData();
        EXPECT_EQ(raw.command("STOR movie.avi").code, 150);
        try {
            data.sendBytes(content.data(), static_cast<int>(content.size()));
        } catch (const Poco::Exception&) {
            // The server stopped reading.
        }
        EXPECT_EQ(raw.read().code, 552);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    }
    ASSERT_EQ(fs::file_size(root_ / "movie.avi"), kRoom);
    EXPECT_EQ(raw.command("SIZE movie.avi").text, "213 " + std::to_string(kRoom));
    EXPECT_EQ(raw.command("REST " + std::to_string(kRoom)).code, 350);
    auto data = raw.passiveData();
    EXPECT_EQ(raw.command("STOR movie.avi").code, 150);
    data.sendBytes(content.data() + kRoom, static_cast<int>(content.size() - kRoom));
    data.close();
    EXPECT_EQ(raw.read().code, 226);
    EXPECT_EQ(read(root_ / "movie.avi"), content);
}

TEST_F(FtpTransferTest, AppendAndUniqueNames) {
    write(root_ / "log.txt", "one ");
    FtpControlClient raw(port_);
    raw.login();
    auto data = raw.passiveData();
    EXPECT_EQ(raw.command("APPE log.txt").code, 150);
    data.sendBytes("two", 3);
    data.close();
    EXPECT_EQ(raw.read().code, 226);
    EXPECT_EQ(read(root_ / "log.txt"), "one two");
    for (const char* expected : {"150 FILE: log.txt.1", "150 FILE: log.txt.2"}) {
        auto unique = raw.passiveData();
        EXPECT_EQ(raw.command("STOU log.txt").text, expected);
        unique.sendBytes("new", 3);
        unique.close();
        EXPECT_EQ(raw.read().code, 226);
    }
    EXPECT_EQ(read(root_ / "log.txt.2"), "new");
    EXPECT_TRUE(logged(root_.string() + "/log.txt.2 uploaded  (3 bytes, "));
}

TEST_F(FtpTransferTest, StatAndAbortAreHeardDuringATransfer) {
    // Large enough that the socket buffers fill while the client reads nothing.
    {
        std::ofstream(root_ / "huge.bin").close();
        fs::resize_file(root_ / "huge.bin", 256u << 20);
    }
    FtpControlClient raw(port_);
    raw.login();
    auto data = raw.passiveData();
    EXPECT_EQ(raw.command("RETR huge.bin").code, 150);
    const auto status = raw.command("STAT");
    EXPECT_EQ(status.code, 213);
    EXPECT_NE(status.text.find(" bytes transferred"), std::string::npos) << status.text;
    // As clients send it: Telnet IP, then the synch signal (DM) as urgent data, then ABOR.
    raw.sendRaw("\xff\xf4\xff");
    raw.sendUrgent('\xf2');
    raw.sendRaw("ABOR\r\n");
    EXPECT_EQ(raw.read().code, 426);
    EXPECT_EQ(raw.read().code, 226);
    EXPECT_EQ(raw.command("NOOP").code, 200);
}

TEST_F(FtpTransferTest, TwoClientsAtOnce) {
    const std::string first = randomBytes(2 << 20, 4), second = randomBytes(2 << 20, 5);
    std::thread other([&] {
        auto session = client(true);
        upload(*session, "first.bin", first);
    });
    auto session = client(false);
    upload(*session, "second.bin", second);
    other.join();
    EXPECT_EQ(read(root_ / "first.bin"), first);
    EXPECT_EQ(read(root_ / "second.bin"), second);
}

}  // namespace
}  // namespace lorvane::test
