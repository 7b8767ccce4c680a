// Listing lines, whatever the server's locale.
#include <clocale>
#include <cstdlib>

#include <gtest/gtest.h>

#include "transfer/ftp/listing_formatter.h"

namespace lorvane::ftp {
namespace {

// Checks the exact text of FTP listing lines: the ls-like long line, the facts line, the feature
// list and the bare timestamp. Each test builds an entry by hand and compares whole strings. The
// fixture holds the process in UTC, because the expected clock times are written in it.
ListingEntry entry(const std::string& name, mode_t mode, off_t size, std::time_t modified) {
    ListingEntry item;
    item.name = name;
    item.status.st_mode = mode;
    item.status.st_size = size;
    item.status.st_nlink = 1;
    item.status.st_mtime = modified;
    item.status.st_dev = 0x803;
    item.status.st_ino = 0x2a1;
    item.permissions = "adfrw";
    return item;
}

class ListingFormatterTest : public testing::Test {
  protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        // A copy is kept because the setenv below may invalidate the pointer; hadZone_ tells an
        // unset TZ from an empty one, so TearDown can restore either.
        savedZone_ = zone ? zone : "";
        hadZone_ = zone != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        hadZone_ ? setenv("TZ", savedZone_.c_str(), 1) : unsetenv("TZ");
        tzset();
    }
    std::string savedZone_;
    bool hadZone_ = false;
};

TEST_F(ListingFormatterTest, LongLinesLikeLs) {
    const std::time_t now = 1710000000;  // 2024-03-09 16:00:00 UTC
    struct Case {
        ListingEntry item;
        std::string line;
    };
    // An entry 400 days old or one day ahead shows the year; one 30 days old shows the clock time.
    // Mode 02640 has no group x, so its setgid bit prints as a capital S.
    const std::vector<Case> cases = {
        {entry("a.mp3", S_IFREG | 0644, 1000, now - 3600),
         "-rw-r--r--    1 ftp      ftp               1000 Mar  9 15:00 a.mp3\r\n"},
        {entry("Movies", S_IFDIR | 0755, 4096, now - 400L * 86400),
         "drwxr-xr-x    1 ftp      ftp               4096 Feb  3  2023 Movies\r\n"},
        {entry("future", S_IFREG | 0600, 0, now + 86400),
         "-rw-------    1 ftp      ftp                  0 Mar 10  2024 future\r\n"},
        {entry("odd modes", S_IFREG | 04755 | 01000, 5, now - 86400 * 30),
         "-rwsr-xr-t    1 ftp      ftp                  5 Feb  8 16:00 odd modes\r\n"},
        {entry("big", S_IFREG | 02640, 5000000000, now - 60),
         "-rw-r-S---    1 ftp      ftp         5000000000 Mar  9 15:59 big\r\n"},
    };
    // Month names stay English in any locale the machine has.
    for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8", "ja_JP.UTF-8"}) {
        std::setlocale(LC_ALL, locale);
        for (const auto& test : cases) {
            EXPECT_EQ(ListingFormatter::longLine(test.item, now), test.line) << locale;
        }
    }
    // The locale belongs to the whole process, so later tests would inherit the last one set.
    std::setlocale(LC_ALL, "C");
}

TEST_F(ListingFormatterTest, FactsAndTimes) {
    const auto file = entry("a b.mp3", S_IFREG | 0644, 1000, 1710000000);
    // Empty braces keep the default choice, which yields all five facts; unique is device 803 and
    // inode 2a1 in hex, joined by g.
    EXPECT_EQ(ListingFormatter::factsLine(file, {}),
              "type=file;size=1000;modify=20240309160000;perm=adfrw;unique=803g2a1; a b.mp3\r\n");
    // Size is chosen too, but a folder's line leaves it out.
    EXPECT_EQ(ListingFormatter::factsLine(entry("M", S_IFDIR | 0755, 4096, 0),
                                          {true, true, false, false, false}),
              "type=dir; M\r\n");
    EXPECT_EQ(ListingFormatter::factsFeature({true, false, true, false, true}),
              "type*;size;modify*;perm;unique*;");
    EXPECT_EQ(ListingFormatter::timeValue(0), "19700101000000");
}

}  // namespace
}  // namespace lorvane::ftp
