// Raw control lines against the engine and the reply codes they get: logging in, the command
// set, bounce attempts and every way of naming something outside the served folder.
#include <filesystem>

#include <gtest/gtest.h>

#include "transfer/ftp/ftp_engine_fixture.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

// Plays scripted conversations to a running engine and checks the reply code of each line; further
// tests check whole reply texts and what happens to links on disk. Each case in the table has a
// connection of its own, so login, current folder and a pending RNFR end with it. The engine and
// the folder tree are shared by the whole table, so changes on disk last into later cases. Within
// a case the order of lines matters, since many codes depend on the lines before.
struct Exchange {
    // Written without its line end. A std::string can carry a NUL byte, which some cases send
    // inside a name.
    std::string line;
    int code;
};

struct Case {
    const char* name;
    // True if the exchanges start after a complete login, false if they start right after the
    // greeting.
    bool login;
    std::vector<Exchange> exchanges;
};

using namespace std::string_literals;

// Literals with a NUL inside need the `s` suffix, or they would be cut off at that byte. PORT
// gives the port as two bytes: 4,1 is 4 * 256 + 1 = 1025 and accepted, 0,21 is port 21 and
// refused. Mode 600 is enough for a file but not for a folder, which its owner could then no
// longer enter. "%2e%2e" is not decoded: CWD fails until MKD has made a folder of just that name.
const std::vector<Case> kCases = {
    {"anonymous and ftp log in",
     false,
     {{"USER anonymous", 331}, {"PASS any", 230}, {"USER FTP", 331}, {"PASS", 230}}},
    {"other users are refused", false, {{"USER bob", 530}, {"PASS secret", 503}}},
    {"commands wait for login",
     false,
     {{"LIST", 530}, {"CWD /", 530}, {"RETR a.txt", 530}, {"SYST", 215}, {"FEAT", 211}}},
    {"security schemes are refused",
     false,
     {{"AUTH TLS", 504}, {"AUTH SSL", 504}, {"ADAT x", 504}}},
    {"settings", true, {{"TYPE A", 200},    {"TYPE A N", 200},     {"TYPE I", 200},
                        {"TYPE L 8", 200},  {"TYPE E", 504},       {"TYPE A T", 504},
                        {"TYPE X", 501},    {"MODE S", 200},       {"MODE B", 504},
                        {"STRU F", 200},    {"STRU R", 504},       {"ALLO 1000", 202},
                        {"ACCT x", 202},    {"NOOP", 200},         {"HELP", 214},
                        {"HELP SITE", 214}, {"OPTS UTF8 ON", 200}, {"OPTS MLST type;size;", 200},
                        {"OPTS FOO", 501},  {"XYZZ", 500},         {"ABOR", 225}}},
    {"site commands",
     true,
     {{"SITE HELP", 214},
      {"SITE TIME", 200},
      {"SITE IDLE", 200},
      {"SITE IDLE 600", 200},
      {"SITE IDLE 0", 501},
      {"SITE IDLE 99999", 501},
      {"SITE BOGUS", 500},
      {"SITE UTIME 20200102030405 a.txt", 200},
      {"SITE UTIME a.txt 20200102030405 20200102030405 20200102030405 UTC", 200},
      {"SITE UTIME 2020 a.txt", 501}}},
    {"chmod that locks the owner out is refused",
     true,
     {{"SITE CHMOD 644 a.txt", 200},
      {"SITE CHMOD 000 a.txt", 550},
      {"SITE CHMOD 200 a.txt", 550},
      {"SITE CHMOD 600 a.txt", 200},
      {"SITE CHMOD 755 folder", 200},
      {"SITE CHMOD 600 folder", 550},
      {"SITE CHMOD 4755 a.txt", 501},
      {"SITE CHMOD 9 a.txt", 501},
      {"SITE CHMOD 644 missing", 550}}},
    {"rename needs RNFR right before",
     true,
     {{"RNTO b.txt", 503},
      {"RNFR a.txt", 350},
      {"NOOP", 200},
      {"RNTO b.txt", 503},
      {"RNFR missing.txt", 550},
      {"RNFR a.txt", 350},
      {"RNTO folder", 550}}},
    {"EPSV ALL leaves only EPSV",
     true,
     {{"EPSV ALL", 200},
      {"PORT 127,0,0,1,4,1", 503},
      {"EPRT |1|127.0.0.1|1025|", 503},
      {"PASV", 503},
      {"SPSV", 503},
      {"EPSV", 229}}},
    {"active connections only to the client and not to privileged ports",
     true,
     {{"PORT 127,0,0,1,4,1", 200},
      {"PORT 127,0,0,1,0,21", 500},
      {"PORT 10,1,2,3,4,1", 500},
      {"PORT 192,168,0,1,31,144", 500},
      {"PORT 127,0,0,1,4", 501},
      {"PORT 127,0,0,1,4,256", 501},
      {"EPRT |1|127.0.0.1|2000|", 200},
      {"EPRT |1|127.0.0.1|80|", 500},
      {"EPRT |1|10.1.2.3|2000|", 500},
      {"EPRT |2|::1|2000|", 522},
      {"EPRT |3|x|2000|", 501},
      {"EPRT 127.0.0.1", 501},
      {"EPSV 2", 522},
      {"EPSV 1", 229},
      {"PASV", 227}}},
    {"dot-dot stops at the root",
     true,
     {{"CWD ..", 250},
      {"CWD ../../..", 250},
      {"SIZE ../outside.txt", 550},
      {"SIZE ../../../outside.txt", 550},
      {"RETR ../outside.txt", 550},
      {"CWD folder/../..", 250},
      {"MKD ../escaped", 257},
      {"SIZE a.txt", 213}}},
    {"encoded names are only names",
     true,
     {{"CWD %2e%2e", 550},
      {"SIZE %2e%2e/outside.txt", 550},
      {"SIZE ..%2foutside.txt", 550},
      {"MKD %2e%2e", 257},
      {"CWD %2e%2e", 250}}},
    {"absolute paths start at the root",
     true,
     {{"CWD /etc", 550},
      {"SIZE /etc/passwd", 550},
      {"CWD /folder", 250},
      {"SIZE /a.txt", 213},
      {"MDTM /a.txt", 213}}},
    {"links to outside are refused",
     true,
     {{"CWD out", 550},
      {"SIZE out/secret.txt", 550},
      {"RETR out/secret.txt", 550},
      {"STOR out/new.txt", 550},
      {"MKD out/new", 550},
      {"LIST out", 550},
      {"SIZE passwd", 550},
      {"SITE CHMOD 600 passwd", 550},
      {"STOR passwd", 553},
      {"APPE passwd", 553},
      {"CWD inside", 250},
      {"SIZE /inside/../a.txt", 213}}},
    {"NUL, CR and LF in names",
     true,
     {{"SIZE a\0.txt"s, 553},
      {"MKD a\rb", 553},
      {"RNFR a\0b"s, 553},
      {"DELE x\r", 553},
      {"MKD ok", 257}}},
    {"files and folders",
     true,
     {{"SIZE a.txt", 213},
      {"SIZE folder", 550},
      {"MDTM missing", 550},
      {"MKD new", 257},
      {"MKD new", 550},
      {"RMD new", 250},
      {"RMD new", 550},
      {"RMD /", 550},
      {"RMD folder/..", 550},
      {"DELE missing", 550},
      {"DELE folder", 550},
      {"CDUP", 250},
      {"XPWD", 257}}},
    {"Telnet commands are stripped",
     true,
     {{"\xff\xf4\xff\xf2NOOP", 200},
      {"\xff\xfb\x01NOOP", 200},
      {"\xff\xfa\x18\x01\xff\xf0SYST", 215}}},
};

// Each test gets a fresh tree and engine, so deleting or renaming in one does not disturb another.
class FtpCommandsTest : public FtpEngineFixture {
  protected:
    void SetUp() override {
        // Has to come first: it sets base_ and root_, on which the paths below are built.
        FtpEngineFixture::SetUp();
        // Five bytes, which is the size that the SIZE and MLST replies below must give.
        write(root_ / "a.txt", "hello");
        fs::create_directories(root_ / "folder");
        fs::create_directories(root_ / "say \"hi\"");
        // Lies right beside the served folder, so "../outside.txt" would reach it if dot-dot could
        // climb above the root.
        write(base_ / "outside.txt", "secret");
        write(base_ / "outside" / "secret.txt", "secret");
        // Two links lead out of the served folder, one to a folder and one to a file, and must be
        // refused.
        fs::create_symlink(base_ / "outside", root_ / "out");
        fs::create_symlink(base_ / "outside.txt", root_ / "passwd");
        // A relative target is resolved from the link's own folder, so this one stays inside and
        // may be entered.
        fs::create_symlink("folder", root_ / "inside");
        // Returns once the engine is listening; port_ is not valid before that.
        start();
    }
};

TEST_F(FtpCommandsTest, RepliesToEachLine) {
    // Taken before the cases run, because one of them sends SITE CHMOD through the link to this
    // file.
    const auto outsidePermissions = fs::status(base_ / "outside.txt").permissions();
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.name);
        // These are the folders that cases make and leave behind. MKD on an existing name gets
        // 550, so each case starts without them; remove_all() accepts a path that does not exist.
        fs::remove_all(root_ / "%2e%2e");
        fs::remove_all(root_ / "ok");
        fs::remove_all(root_ / "escaped");
        FtpControlClient client(port_);
        if (test.login) {
            ASSERT_EQ(client.login().code, 230);
        } else {
            // The greeting must be read first, or each later reply would be matched with the line
            // after its own.
            ASSERT_EQ(client.read().code, 220);
        }
        for (const auto& exchange : test.exchanges) {
            EXPECT_EQ(client.command(exchange.line).code, exchange.code) << exchange.line;
        }
    }
    // Nothing outside was touched, and what was made landed inside.
    EXPECT_EQ(read(base_ / "outside.txt"), "secret");
    // "MKD ../escaped" is answered with 257, but the folder has to land in root_, not here.
    EXPECT_FALSE(fs::exists(base_ / "escaped"));
    EXPECT_FALSE(fs::exists(base_ / "outside" / "new"));
    EXPECT_EQ(fs::status(base_ / "outside.txt").permissions(), outsidePermissions);
}

TEST_F(FtpCommandsTest, ReplyTexts) {
    FtpControlClient client(port_);
    EXPECT_EQ(client.read().text, "220 Lorvane FTP server ready.");
    EXPECT_EQ(client.command("FEAT").text,
              "211-Features:\n EPRT\n IDLE\n MDTM\n SIZE\n REST STREAM\n"
              " MLST type*;size*;modify*;perm*;unique*;\n MLSD\n UTF8\n ESTA\n PASV\n EPSV\n"
              " SPSV\n ESTP\n211 End");
    EXPECT_EQ(client.command("AUTH TLS").text, "504 This security scheme is not implemented");
    EXPECT_EQ(client.command("SYST").text, "215 UNIX Type: L8");
    client.command("USER anonymous");
    client.command("PASS x");
    EXPECT_EQ(client.command("PWD").text, "257 \"/\" is the current directory");
    client.command("CWD say \"hi\"");
    // A quote inside the quoted path is doubled, so the client can tell it from the closing one.
    EXPECT_EQ(client.command("PWD").text, "257 \"/say \"\"hi\"\"\" is the current directory");
    EXPECT_EQ(client.command("MKD a\"b").text, "257 \"/say \"\"hi\"\"/a\"\"b\" created");
    // The absolute path is needed, since the current folder is no longer the root.
    EXPECT_EQ(client.command("SIZE /a.txt").text, "213 5");
    client.command("SITE UTIME 20200102030405 /a.txt");
    // Reads back the very time that SITE UTIME has set, to the second.
    EXPECT_EQ(client.command("MDTM /a.txt").text, "213 20200102030405");
    EXPECT_EQ(client.command("REST 100").text, "350 Restart position accepted (100).");
    EXPECT_EQ(client.command("PORT 127,0,0,1,0,80").text, "500 Illegal PORT command.");
    // Only the beginning is compared, because the port differs from run to run.
    const auto passive = client.command("PASV").text;
    EXPECT_TRUE(passive.starts_with("227 Entering Passive Mode (127,0,0,1,")) << passive;
    const auto extended = client.command("EPSV").text;
    EXPECT_TRUE(extended.starts_with("229 Entering Extended Passive Mode (|||")) << extended;
    client.command("OPTS MLST size;type;");
    // The star marks the facts that are switched on. OPTS named size before type, but FEAT keeps
    // its own order.
    EXPECT_NE(client.command("FEAT").text.find(" MLST type*;size*;modify;perm;unique;"),
              std::string::npos);
    // Finding the text at position 0 means that the reply starts with it. Only type and size are
    // listed, as chosen by OPTS above.
    EXPECT_EQ(client.command("MLST /a.txt")
                  .text.find("250-Listing /a.txt\n type=file;size=5; /a.txt\n250 End"),
              0u);
    EXPECT_EQ(client.command("QUIT").code, 221);
    EXPECT_TRUE(client.closedByServer());
}

TEST_F(FtpCommandsTest, DeletingALinkLeavesItsTarget) {
    FtpControlClient client(port_);
    client.login();
    EXPECT_EQ(client.command("DELE passwd").code, 250);
    // symlink_status() looks at the link itself. Following it would also report "gone" if the
    // target had been deleted and the link left.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "passwd")));
    EXPECT_EQ(read(base_ / "outside.txt"), "secret");
    // Renaming acts on the link, not its target, so it is allowed although CWD into the same link
    // is refused.
    EXPECT_EQ(client.command("RNFR out").code, 350);
    EXPECT_EQ(client.command("RNTO away").code, 250);
    EXPECT_TRUE(fs::is_symlink(root_ / "away"));
    // Read by its outside path, which shows that the target folder did not move along with the
    // link.
    EXPECT_EQ(read(base_ / "outside" / "secret.txt"), "secret");
}

}  // namespace
}  // namespace lorvane::test
