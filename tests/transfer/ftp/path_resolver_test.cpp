// Client names onto the served folder: letters first, then links on the disk.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/test_media.h"
#include "transfer/ftp/path_resolver.h"

namespace lorvane::ftp {
namespace {

namespace fs = std::filesystem;
using Links = PathResolver::Links;
using Problem = PathResolver::Problem;
using namespace std::string_literals;

// Checks how a client's path becomes a path on disk in two stages. The first works on the text
// alone, joining the current directory and the name and folding dots and slashes; the second looks
// at real folders and symbolic links and reports a problem when the result leaves the root. The
// link tests share a small tree built afresh by the fixture.
TEST(PathResolverTest, NormalisesWithoutLeavingTheRoot) {
    // A ".." at the root stays there: from /a, b/../../.. goes /a/b, /a, / and then / again.
    // Percent codes and backslashes are ordinary letters, so %2e%2e is a plain name.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"/", "a", "/a"},
        {"/a", "b/c", "/a/b/c"},
        {"/a", "/b", "/b"},
        {"/a", "", "/a"},
        {"/a/b", "..", "/a"},
        {"/a", "../..", "/"},
        {"/", "../../../etc/passwd", "/etc/passwd"},
        {"/a", "./b//c/./", "/a/b/c"},
        {"/a", "b/../../..", "/"},
        {"/", "...", "/..."},
        {"/", "%2e%2e", "/%2e%2e"},
        {"/", "a\\..\\b", "/a\\..\\b"},
    };
    for (const auto& [directory, name, expected] : cases) {
        EXPECT_EQ(PathResolver::normalize(directory, name), expected) << directory << " " << name;
    }
}

class PathResolverLinksTest : public testing::Test {
  protected:
    void SetUp() override {
        // Made canonical so that no link above the root changes the paths; the tests compare real
        // paths as text.
        base_ = fs::canonical(test::scratchFolder("paths"));
        root_ = base_ / "Documents";
        fs::create_directories(root_ / "folder");
        fs::create_directories(base_ / "outside");
        std::ofstream(base_ / "outside.txt") << "x";
        std::ofstream(root_ / "a.txt") << "a";
        fs::create_symlink(base_ / "outside", root_ / "out");
        fs::create_symlink(base_ / "outside.txt", root_ / "file-out");
        fs::create_symlink(root_ / "folder", root_ / "in");
        fs::create_symlink(base_ / "nowhere", root_ / "dangling");
        // A relative target counts from the link's own folder, so this one leads to a.txt in the
        // root, which is inside.
        fs::create_symlink("../a.txt", root_ / "folder" / "back");
    }
    fs::path base_, root_;
};

TEST_F(PathResolverLinksTest, TheExistingPartMustLieInside) {
    const PathResolver resolver(root_.string(), true);
    // KeepLast leaves only the final name unfollowed: out passes as the link itself, but in
    // out/new.txt it is a folder on the way and is followed outside. For names that don't exist
    // yet, the part that does decides. The s suffix keeps the zero byte, which would otherwise end
    // the string at "a".
    const std::vector<std::tuple<std::string, Links, Problem>> cases = {
        {"a.txt", Links::Follow, Problem::None},
        {"new/deeper.txt", Links::KeepLast, Problem::None},
        {"in/x", Links::Follow, Problem::None},
        {"folder/back", Links::Follow, Problem::None},
        {"out", Links::Follow, Problem::Outside},
        {"out/new.txt", Links::KeepLast, Problem::Outside},
        {"out/new/deeper.txt", Links::KeepLast, Problem::Outside},
        {"file-out", Links::Follow, Problem::Outside},
        // The link itself may be deleted or renamed; what it points to is not touched.
        {"file-out", Links::KeepLast, Problem::None},
        {"out", Links::KeepLast, Problem::None},
        {"dangling", Links::Follow, Problem::Outside},
        {"dangling/x", Links::KeepLast, Problem::Outside},
        {"a\0b"s, Links::Follow, Problem::BadName},
        {"a\rb", Links::KeepLast, Problem::BadName},
        {"a\nb", Links::KeepLast, Problem::BadName},
        {".hidden", Links::Follow, Problem::None},
    };
    for (const auto& [name, links, problem] : cases) {
        EXPECT_EQ(resolver.resolve("/", name, links).problem, problem) << name;
    }
    const auto result = resolver.resolve("/folder", "../a.txt", Links::Follow);
    EXPECT_EQ(result.virtualPath, "/a.txt");
    EXPECT_EQ(result.realPath, (root_ / "a.txt").string());
    // The root has no last name to keep, and its real path comes back without a trailing slash.
    EXPECT_EQ(resolver.resolve("/", "/", Links::KeepLast).realPath, root_.string());
    // Takes a path on disk and judges a link by where it leads.
    EXPECT_TRUE(resolver.visible((root_ / "in").string()));
    EXPECT_FALSE(resolver.visible((root_ / "out").string()));
    EXPECT_FALSE(resolver.visible((root_ / "dangling").string()));
}

TEST_F(PathResolverLinksTest, DotFilesOnlyWhenAllowed) {
    const PathResolver resolver(root_.string(), false);
    EXPECT_EQ(resolver.resolve("/", ".hidden", Links::Follow).problem, Problem::DotFile);
    // The rule covers folders on the way, not just the last name, and applies though .git doesn't
    // exist here.
    EXPECT_EQ(resolver.resolve("/", "folder/.git/x", Links::Follow).problem, Problem::DotFile);
    EXPECT_EQ(resolver.resolve("/", "a.txt", Links::Follow).problem, Problem::None);
    // The ".." is folded away before names are checked, so it doesn't count as a dot file.
    EXPECT_EQ(resolver.resolve("/", "folder/..", Links::Follow).problem, Problem::None);
}

}  // namespace
}  // namespace lorvane::ftp
