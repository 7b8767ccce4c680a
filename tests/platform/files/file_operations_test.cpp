// The shared file operations on real folders: no replacing, no following links, deep trees with
// few descriptors, and moves to another file system.
#include "platform/files/file_operations.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

TEST(SharedFileOperationsTest, MovingNeverReplacesWhatIsThere) {
    const auto folder = test::scratchFolder("files-noreplace");
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> makeSource;
        std::function<void(const fs::path&)> makeTarget;
    };
    const auto file = [](const std::string& content) {
        return [content](const fs::path& path) { writeFile(path, content); };
    };
    const auto directory = [](const fs::path& path) {
        fs::create_directory(path);
        writeFile(path / "inside", "kept");
    };
    const auto danglingLink = [](const fs::path& path) { fs::create_symlink("nowhere", path); };
    const Case cases[] = {
        {"file onto file", file("source"), file("target")},
        {"folder onto folder", directory, directory},
        {"file onto folder", file("source"), directory},
        {"file onto a link to nothing", file("source"), danglingLink},
    };
    int index = 0;
    for (const Case& test : cases) {
        const fs::path source = folder / ("source" + std::to_string(index));
        const fs::path target = folder / ("target" + std::to_string(index++));
        test.makeSource(source);
        test.makeTarget(target);
        EXPECT_EQ(moveWithoutReplacing(source, target), EEXIST) << test.what;
        EXPECT_TRUE(fs::exists(fs::symlink_status(source))) << test.what;
        if (fs::is_regular_file(fs::symlink_status(target))) {
            EXPECT_EQ(readFile(target), "target") << test.what;
        } else if (fs::is_directory(fs::symlink_status(target))) {
            EXPECT_EQ(readFile(target / "inside"), "kept") << test.what;
        } else {
            EXPECT_TRUE(fs::is_symlink(target)) << test.what;
        }
        EXPECT_EQ(moveWithoutReplacing(source, target.string() + ".new"), 0) << test.what;
    }
}

TEST(SharedFileOperationsTest, DeletingNeverFollowsLinks) {
    const auto folder = test::scratchFolder("files-links");
    fs::create_directories(folder / "outside" / "keep");
    writeFile(folder / "outside" / "keep" / "file.txt", "outside");
    fs::create_directories(folder / "tree" / "a" / "b");
    writeFile(folder / "tree" / "a" / "b" / "mine.txt", "mine");
    fs::create_directory_symlink(folder / "outside", folder / "tree" / "a" / "toOutside");
    fs::create_symlink(folder / "outside" / "keep" / "file.txt", folder / "tree" / "a" / "b" / "f");
    fs::create_directory_symlink(folder / "outside", folder / "linkToOutside");

    EXPECT_EQ(removeItem(folder / "tree"), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "tree")));
    EXPECT_EQ(removeItem(folder / "linkToOutside"), 0);  // the link goes, not its folder
    EXPECT_EQ(readFile(folder / "outside" / "keep" / "file.txt"), "outside");
    EXPECT_EQ(removeItem(folder / "missing"), ENOENT);
}

// A chain of folders far deeper than the number of files a process may open.
TEST(SharedFileOperationsTest, DeletesATreeDeeperThanTheDescriptorLimit) {
    const auto folder = test::scratchFolder("files-deep");
    constexpr int kDepth = 1200;
    fs::path deepest = folder / "tree";
    fs::create_directory(deepest);
    {
        // Made level by level from the one above, so that no path grows past PATH_MAX.
        int current = open(deepest.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(current, 0);
        for (int level = 0; level < kDepth; ++level) {
            ASSERT_EQ(mkdirat(current, "d", 0755), 0) << level;
            if (level % 100 == 0) {
                const int file = openat(current, "f", O_WRONLY | O_CREAT, 0644);
                close(file);
            }
            const int next = openat(current, "d", O_RDONLY | O_DIRECTORY);
            close(current);
            ASSERT_GE(next, 0);
            current = next;
        }
        close(current);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{64, 64};
        setrlimit(RLIMIT_NOFILE, &limit);
        _exit(removeItem(folder / "tree"));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << std::strerror(WEXITSTATUS(status));
    EXPECT_FALSE(fs::exists(folder / "tree"));
}

// Documents and /dev/shm are on different file systems here: the rename fails with EXDEV and
// the move copies.
TEST(SharedFileOperationsTest, MovesAcrossFileSystemsByCopyingWithProgress) {
    const auto folder = test::scratchFolder("files-across");
    char far[] = "/dev/shm/lorvane-move-XXXXXX";
    if (!fs::is_directory("/dev/shm") || !mkdtemp(far)) {
        GTEST_SKIP() << "no /dev/shm";
    }
    struct stat here, there;
    ASSERT_EQ(stat(folder.c_str(), &here), 0);
    ASSERT_EQ(stat(far, &there), 0);
    if (here.st_dev == there.st_dev) {
        fs::remove_all(far);
        GTEST_SKIP() << "the scratch folder is on /dev/shm's file system";
    }
    const fs::path album = fs::path(far) / "Album";
    fs::create_directories(album / "Disc 2");
    const std::string big(3 << 20, 'a');
    writeFile(album / "one.bin", big);
    writeFile(album / "Disc 2" / "two.bin", "second");
    fs::create_symlink("one.bin", album / "cover");
    fs::permissions(album / "Disc 2", fs::perms(0750));

    // Taken on the other side: nothing is copied, nothing lost.
    fs::create_directory(folder / "Taken");
    EXPECT_EQ(moveWithoutReplacing(album, folder / "Taken"), EEXIST);
    EXPECT_TRUE(fs::is_empty(folder / "Taken"));
    EXPECT_TRUE(fs::exists(album / "one.bin"));

    uint64_t lastDone = 0, lastTotal = 0;
    int reports = 0;
    EXPECT_EQ(moveWithoutReplacing(album, folder / "Album",
                                   [&](uint64_t done, uint64_t total) {
                                       EXPECT_GE(done, lastDone);
                                       lastDone = done;
                                       lastTotal = total;
                                       ++reports;
                                   }),
              0);
    EXPECT_GT(reports, 1);
    EXPECT_EQ(lastTotal, big.size() + 6);
    EXPECT_EQ(lastDone, lastTotal);
    EXPECT_FALSE(fs::exists(album));
    EXPECT_TRUE(readFile(folder / "Album" / "one.bin") == big);
    EXPECT_EQ(readFile(folder / "Album" / "Disc 2" / "two.bin"), "second");
    EXPECT_TRUE(fs::is_symlink(folder / "Album" / "cover"));
    EXPECT_EQ(fs::read_symlink(folder / "Album" / "cover"), "one.bin");
    EXPECT_EQ(fs::status(folder / "Album" / "Disc 2").permissions() & fs::perms::all,
              fs::perms(0750));
    // No hidden copy left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    fs::remove_all(far);
}

}  // namespace
}  // namespace lorvane
