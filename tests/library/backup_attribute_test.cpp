// The backup mark on real extended attributes in a scratch folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "library/backup_attribute.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// The mark of an item itself (a link is not followed); nothing when it has none.
std::optional<std::string> mark(const fs::path& item) {
    char value[64];
    const ssize_t size = lgetxattr(item.c_str(), kBackupAttributeName, value, sizeof(value));
    if (size < 0) {
        return std::nullopt;
    }
    return std::string(value, size);
}

void writeFile(const fs::path& path) {
    std::ofstream(path, std::ios::binary) << "data";
}

class BackupAttributeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path probe = outside_ / "probe";
        writeFile(probe);
        if (lsetxattr(probe.c_str(), "user.lorvane.probe", "1", 1, 0) != 0 && errno == ENOTSUP) {
            GTEST_SKIP() << "the build tree's file system keeps no user extended attributes";
        }
        fs::remove(probe);

        for (const char* folder : {"Movies", "Movies/Season 1", ".hidden folder"}) {
            fs::create_directory(documents_ / folder);
        }
        for (const char* file : {"a.mp4", ".hidden.srt", "Movies/b.mkv", "Movies/Season 1/c.mkv",
                                 ".hidden folder/d.mp3", "caf\xE9 (not UTF-8).mp3"}) {
            writeFile(documents_ / file);
            items_.push_back(documents_ / file);
        }
        for (const char* folder : {"Movies", "Movies/Season 1", ".hidden folder"}) {
            items_.push_back(documents_ / folder);
        }
        // What links lead to lies outside and must stay untouched; a link itself takes no user
        // attribute, nor does a pipe, and the walk goes on past them.
        fs::create_directory(outside_ / "Shared");
        writeFile(outside_ / "Shared" / "e.mp4");
        writeFile(outside_ / "f.mp4");
        untouched_ = {outside_ / "Shared", outside_ / "Shared" / "e.mp4", outside_ / "f.mp4"};
        fs::create_directory_symlink(outside_ / "Shared", documents_ / "Shared");
        fs::create_symlink(outside_ / "f.mp4", documents_ / "Movies" / "f.mp4");
        ASSERT_EQ(mkfifo((documents_ / "pipe").c_str(), 0600), 0);
    }

    const fs::path documents_ = test::scratchFolder("Documents");
    const fs::path outside_ = test::scratchFolder("outside");
    std::vector<fs::path> items_;      // every item that can take the mark
    std::vector<fs::path> untouched_;  // reached only through links
};

TEST_F(BackupAttributeTest, ExcludingMarksEveryItemAndNothingBehindLinks) {
    ASSERT_EQ(lsetxattr(items_[0].c_str(), kBackupAttributeName, "true", 4, 0), 0);
    EXPECT_TRUE(updateBackupAttribute(documents_.string(), false));
    for (const auto& item : items_) {
        EXPECT_EQ(mark(item), "false") << item;
    }
    for (const auto& item : untouched_) {
        EXPECT_EQ(mark(item), std::nullopt) << item;
    }
    // Again: nothing changes, nothing fails.
    EXPECT_TRUE(updateBackupAttribute(documents_.string(), false));
    for (const auto& item : items_) {
        EXPECT_EQ(mark(item), "false") << item;
    }
}

TEST_F(BackupAttributeTest, IncludingRemovesEveryMark) {
    ASSERT_TRUE(updateBackupAttribute(documents_.string(), false));
    // One item without a mark already: its absence is no failure.
    ASSERT_EQ(lremovexattr(items_[0].c_str(), kBackupAttributeName), 0);
    // Something outside marked on its own stays marked.
    ASSERT_EQ(lsetxattr(untouched_[1].c_str(), kBackupAttributeName, "false", 5, 0), 0);
    EXPECT_TRUE(updateBackupAttribute(documents_.string(), true));
    for (const auto& item : items_) {
        EXPECT_EQ(mark(item), std::nullopt) << item;
    }
    EXPECT_EQ(mark(untouched_[1]), "false");
}

TEST_F(BackupAttributeTest, CancellingStopsBetweenItems) {
    const auto marked = [&] {
        return std::count_if(items_.begin(), items_.end(),
                             [](const fs::path& item) { return mark(item).has_value(); });
    };
    // Cancelled as soon as the first item carries the mark.
    EXPECT_FALSE(updateBackupAttribute(documents_.string(), false, [&] { return marked() > 0; }));
    EXPECT_EQ(marked(), 1);
    // Cancelled before it began.
    ASSERT_TRUE(updateBackupAttribute(documents_.string(), true));
    EXPECT_FALSE(updateBackupAttribute(documents_.string(), false, [] { return true; }));
    EXPECT_EQ(marked(), 0);
}

}  // namespace
}  // namespace lorvane
