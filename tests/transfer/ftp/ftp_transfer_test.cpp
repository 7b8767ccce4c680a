// Files moving through the engine: a real FTP client (POCO's) in passive and active mode,
// restarts, a full disk, and ABOR and STAT heard while a transfer runs.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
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

// Each LF preceded by CR, as ASCII type sends text.
std::string withCrLf(const std::string& text) {
    std::string converted;
    for (const char c : text) {
        if (c == '\n') {
            converted += '\r';
        }
        converted += c;
    }
    return converted;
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
        // ASCII type sends each line end as CRLF.
        session->setFileType(Poco::Net::FTPClientSession::TYPE_TEXT);
        EXPECT_EQ(download(*session, "/" + folder + "/big.bin"), withCrLf(content));
        session->setFileType(Poco::Net::FTPClientSession::TYPE_BINARY);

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
    // The listener hears the same changes with whole paths.
    std::vector<std::string> expected;
    for (const std::string folder : {"/Passive", "/Active"}) {
        const std::string renamed = root + folder + "/renamed ].bin";
        expected.insert(expected.end(), {"uploaded " + root + folder + "/big.bin",
                                         "moved " + root + folder + "/big.bin -> " + renamed,
                                         "deleted " + renamed, "deleted " + root + folder});
    }
    EXPECT_EQ(changes_.changes(), expected);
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
    // Names in the order ls gives them in a UTF-8 locale: case aside.
    EXPECT_EQ(listing(*session, "", false), "alias.mp3\r\nMovies\r\nsong.mp3\r\n");
    EXPECT_EQ(listing(*session, "-a", false), ".hidden\r\nalias.mp3\r\nMovies\r\nsong.mp3\r\n");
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

// (A full disk takes the partial file back instead: see ftp_full_disk_test.py.)
TEST_F(FtpTransferTest, AFileSizeLimitKeepsThePartialFileForARestart) {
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

// A restart continues an existing file from a place inside it; an offset past its end (or a
// restart of a file that is not there) would leave a hole of any size and is refused.
TEST_F(FtpTransferTest, RestartPastTheEndIsRefused) {
    write(root_ / "part.bin", "12345");
    FtpControlClient raw(port_);
    raw.login();
    raw.command("TYPE I");
    for (const auto& [offset, name] : std::vector<std::pair<std::string, std::string>>{
             {"6", "part.bin"}, {"1099511627776", "part.bin"}, {"1", "missing.bin"}}) {
        EXPECT_EQ(raw.command("REST " + offset).code, 350);
        EXPECT_EQ(raw.command("STOR " + name).code, 554) << offset << " " << name;
    }
    EXPECT_EQ(read(root_ / "part.bin"), "12345");
    EXPECT_FALSE(fs::exists(root_ / "missing.bin"));
    // At the very end it appends.
    EXPECT_EQ(raw.command("REST 5").code, 350);
    auto data = raw.passiveData();
    EXPECT_EQ(raw.command("STOR part.bin").code, 150);
    data.sendBytes("678", 3);
    data.close();
    EXPECT_EQ(raw.read().code, 226);
    EXPECT_EQ(read(root_ / "part.bin"), "12345678");
}

// TYPE A: line ends travel as CRLF (RFC 959) and are stored as LF; a CR on its own stays.
// TYPE I: the bytes as they are.
TEST_F(FtpTransferTest, AsciiTypeConvertsLineEnds) {
    write(root_ / "text.txt", "one\ntwo\r\nthree\n");
    FtpControlClient raw(port_);
    raw.login();
    EXPECT_EQ(raw.command("TYPE A").code, 200);
    auto down = raw.passiveData();
    EXPECT_EQ(raw.command("RETR text.txt").code, 150);
    EXPECT_EQ(FtpControlClient::readAll(down), "one\r\ntwo\r\r\nthree\r\n");
    EXPECT_EQ(raw.read().code, 226);

    for (const auto& [sent, stored] : std::vector<std::pair<std::string, std::string>>{
             {"a\r\nb\r\n", "a\nb\n"},
             {"lone\rcr\r\r\nend\r", "lone\rcr\r\nend\r"},
             {std::string(300'000, 'x') + "\r\n" + std::string(300'000, 'y') + "\r",
              std::string(300'000, 'x') + "\n" + std::string(300'000, 'y') + "\r"}}) {
        auto up = raw.passiveData();
        EXPECT_EQ(raw.command("STOR up.txt").code, 150);
        up.sendBytes(sent.data(), static_cast<int>(sent.size()));
        up.close();
        EXPECT_EQ(raw.read().code, 226);
        EXPECT_TRUE(read(root_ / "up.txt") == stored) << sent.substr(0, 20);
    }

    EXPECT_EQ(raw.command("TYPE I").code, 200);
    auto binary = raw.passiveData();
    EXPECT_EQ(raw.command("RETR text.txt").code, 150);
    EXPECT_EQ(FtpControlClient::readAll(binary), "one\ntwo\r\nthree\n");
    EXPECT_EQ(raw.read().code, 226);
}

// "mget *.mp3" asks NLST for a pattern: the matching entries of the folder, named as the client
// wrote the path. Names starting with "." match only a pattern that does too; a name that
// really holds pattern letters is listed as itself.
TEST_F(FtpTransferTest, ListingsTakeWildcards) {
    for (const char* name :
         {"a.mp3", "b.mp3", "c.txt", ".d.mp3", "Music/e.mp3", "Music/f.ogg", "[x].mp3"}) {
        write(root_ / name, "x");
    }
    FtpControlClient raw(port_);
    raw.login();
    const auto listed = [&raw](const std::string& command) {
        auto data = raw.passiveData();
        const auto reply = raw.command(command);
        if (reply.code != 150) {
            return std::to_string(reply.code);
        }
        std::string text = FtpControlClient::readAll(data);
        return raw.read().code == 226 ? text : "no 226: " + text;
    };
    EXPECT_EQ(listed("NLST *.mp3"), "[x].mp3\r\na.mp3\r\nb.mp3\r\n");
    EXPECT_EQ(listed("NLST ?.mp3"), "a.mp3\r\nb.mp3\r\n");
    EXPECT_EQ(listed("NLST Music/*.mp3"), "Music/e.mp3\r\n");
    EXPECT_EQ(listed("NLST /Music/[ef].*"), "/Music/e.mp3\r\n/Music/f.ogg\r\n");
    EXPECT_EQ(listed("NLST .*.mp3"), ".d.mp3\r\n");
    EXPECT_EQ(listed("NLST *.flac"), "");
    EXPECT_EQ(listed("NLST [x].mp3"), "[x].mp3\r\n");
    EXPECT_EQ(listed("NLST Missing/*.mp3"), "550");
    const std::string lines = listed("LIST -l *.txt");
    EXPECT_TRUE(lines.starts_with("-rw-r--r--")) << lines;
    EXPECT_TRUE(lines.ends_with(" c.txt\r\n")) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
}

// Names that are not UTF-8 go out as the HTTP listing shows them (each stray byte as the
// Latin-1 letter of its number), and that name reaches the item.
TEST_F(FtpTransferTest, NamesThatAreNotUtf8) {
    write(root_ / "caf\xE9.txt", "latin");
    write(root_ / "d\xFF" / "in\x80.txt", "in");
    FtpControlClient raw(port_);
    raw.login();
    raw.command("TYPE I");
    auto names = raw.passiveData();
    EXPECT_EQ(raw.command("NLST").code, 150);
    EXPECT_EQ(FtpControlClient::readAll(names), "caf\xC3\xA9.txt\r\nd\xC3\xBF\r\n");
    EXPECT_EQ(raw.read().code, 226);
    auto facts = raw.passiveData();
    EXPECT_EQ(raw.command("MLSD d\xC3\xBF").code, 150);
    const std::string mlsd = FtpControlClient::readAll(facts);
    EXPECT_TRUE(mlsd.ends_with("; in\xC2\x80.txt\r\n")) << mlsd;
    EXPECT_EQ(raw.read().code, 226);
    auto file = raw.passiveData();
    EXPECT_EQ(raw.command("RETR d\xC3\xBF/in\xC2\x80.txt").text,
              "150 Opening BINARY mode data connection for in\xC2\x80.txt (2 bytes).");
    EXPECT_EQ(FtpControlClient::readAll(file), "in");
    EXPECT_EQ(raw.read().code, 226);
    EXPECT_EQ(raw.command("CWD d\xC3\xBF").code, 250);
    EXPECT_EQ(raw.command("PWD").text, "257 \"/d\xC3\xBF\" is the current directory");
    EXPECT_EQ(raw.command("CWD /").code, 250);
    EXPECT_EQ(raw.command("SIZE caf\xC3\xA9.txt").text, "213 5");
    EXPECT_EQ(raw.command("DELE caf\xC3\xA9.txt").code, 250);
    EXPECT_FALSE(fs::exists(root_ / "caf\xE9.txt"));
    // The owner hears the stored name.
    EXPECT_TRUE(logged("Deleted " + root_.string() + "/caf\xE9.txt"));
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

// Less than a binary upload's read mark arrives, then ABOR while the data connection stays
// open: what arrived is written all the same.
TEST_F(FtpTransferTest, AnAbortedUploadKeepsWhatArrived) {
    FtpControlClient raw(port_);
    raw.login();
    EXPECT_EQ(raw.command("TYPE I").code, 200);
    auto data = raw.passiveData();
    EXPECT_EQ(raw.command("STOR part.bin").code, 150);
    const std::string sent = randomBytes(1000, 6);
    EXPECT_EQ(data.sendBytes(sent.data(), static_cast<int>(sent.size())), 1000);
    raw.sendRaw("ABOR\r\n");
    EXPECT_EQ(raw.read().code, 426);
    EXPECT_EQ(raw.read().code, 226);
    EXPECT_EQ(read(root_ / "part.bin"), sent);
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
