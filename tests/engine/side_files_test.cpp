/*
 * Checks which files beside a movie are offered as its subtitles. Two tests fill a scratch folder
 * with a copied movie and tiny files, then ask a FormatContext opened on the copy for its list,
 * once for the selection and once for the order. The other two call the base name and extension
 * rules directly, without touching the disk.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/format_context.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the file is on disk when the
// function returns.
void touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

// Sorting makes the result independent of directory order, and duplicates stay in, so a file
// listed twice would fail the comparison.
std::vector<std::string> fileNames(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const auto& path : paths) {
        names.push_back(fs::path(path).filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SideFilesTest, FindsFilesNamedAfterTheMovie) {
    const fs::path folder = test::scratchFolder("movie");
    fs::copy_file(test::mediaPath("audio_video.mkv"), folder / "Movie.avi");
    // Six of these are expected back. "Movie.SRT" fails on case, "Movie." on its empty extension,
    // and "The Movie Trailer.srt" because the movie's name is neither at its start nor at its end.
    for (const char* name : {"Movie.srt", "Movie.en.srt", "Movie2.srt", "English Movie.srt",
                             "Movie.SRT", "The Movie Trailer.srt", "Movie.ass", "Movie.nfo",
                             "Movie.utf-8", "Other.srt", "Movie.", "Movies.jpg"}) {
        touch(folder / name);
    }
    fs::create_directory(folder / "Movie.sub");                     // a folder is never a side file
    fs::create_symlink(folder / "gone.srt", folder / "Movie.txt");  // nor a dangling link

    const auto context = FormatContext::open((folder / "Movie.avi").string());
    ASSERT_NE(context, nullptr);
    const auto found = context->externalSubtitleFiles();
    EXPECT_EQ(fileNames(found),
              (std::vector<std::string>{"English Movie.srt", "Movie.ass", "Movie.en.srt",
                                        "Movie.srt", "Movie.utf-8", "Movie2.srt"}));
    for (const auto& path : found) {
        EXPECT_TRUE(fs::path(path).is_absolute()) << path;
    }
}

TEST(SideFilesTest, ListsInDirectoryOrder) {
    const fs::path folder = test::scratchFolder("order");
    fs::copy_file(test::mediaPath("audio_video.mkv"), folder / "Film.mkv");
    for (const char* name : {"Film.srt", "Film.ass", "Film.en.srt", "Film.fr.srt"}) {
        touch(folder / name);
    }
    // Iteration order is unspecified, so the expected list is read from the folder itself, after
    // the last file is created.
    std::vector<std::string> directoryOrder;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".mkv") {
            directoryOrder.push_back(entry.path().string());
        }
    }
    EXPECT_EQ(FormatContext::open((folder / "Film.mkv").string())->externalSubtitleFiles(),
              directoryOrder);
}

TEST(SideFilesTest, BaseNameRule) {
    struct Case {
        const char* entry;
        bool matches;
    };
    // "English Movie" matches as "Movie" is found at 8 and 8 + 5 is its length, 13. In "A Movie
    // Movie" the first find is at 2, neither the start nor the end.
    for (const Case& c : {Case{"Movie", true}, Case{"Movie.en", true}, Case{"Movie2", true},
                          Case{"English Movie", true}, Case{"The Movie Trailer", false},
                          Case{"movie", false}, Case{"Movi", false},
                          // only the first occurrence counts
                          Case{"A Movie Movie", false}}) {
        EXPECT_EQ(isSideFileBaseName(c.entry, "Movie"), c.matches) << c.entry;
    }
}

TEST(SideFilesTest, ExtensionsAreCaseSensitive) {
    EXPECT_TRUE(isSubtitleExtension("srt"));
    EXPECT_TRUE(isSubtitleExtension("mpl2"));
    EXPECT_TRUE(isSubtitleExtension("stl"));
    EXPECT_FALSE(isSubtitleExtension("SRT"));
    EXPECT_FALSE(isSubtitleExtension("avi"));
    EXPECT_FALSE(isSubtitleExtension(""));
}

}  // namespace
}  // namespace lorvane
