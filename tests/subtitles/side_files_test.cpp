#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/format_context.h"
#include "engine/subtitle_stream.h"
#include "subtitles/side_files.h"
#include "subtitles/subtitle_tracks.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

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
    // A VobSub pair is one side file, its index; a .sub without an index is a text file.
    for (const char* name :
         {"Movie.srt", "Movie.en.srt", "Movie2.srt", "English Movie.srt", "Movie.SRT",
          "The Movie Trailer.srt", "Movie.ass", "Movie.nfo", "Movie.utf-8", "Other.srt", "Movie.",
          "Movies.jpg", "Movie.vtt", "Movie.de.vtt", "Movie.sup", "Movie.dvd.idx", "Movie.dvd.sub",
          "Movie.text.sub"}) {
        touch(folder / name);
    }
    fs::create_directory(folder / "Movie.smi");                     // a folder is never a side file
    fs::create_symlink(folder / "gone.srt", folder / "Movie.txt");  // nor a dangling link

    const auto found = sideSubtitleFiles((folder / "Movie.avi").string());
    EXPECT_EQ(fileNames(found), (std::vector<std::string>{
                                    "English Movie.srt", "Movie.ass", "Movie.de.vtt",
                                    "Movie.dvd.idx", "Movie.en.srt", "Movie.srt", "Movie.sup",
                                    "Movie.text.sub", "Movie.utf-8", "Movie.vtt", "Movie2.srt"}));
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
    std::vector<std::string> directoryOrder;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".mkv") {
            directoryOrder.push_back(entry.path().string());
        }
    }
    EXPECT_EQ(sideSubtitleFiles((folder / "Film.mkv").string()), directoryOrder);
}

TEST(SideFilesTest, BaseNameRule) {
    struct Case {
        const char* entry;
        bool matches;
    };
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
    EXPECT_TRUE(isSubtitleExtension("vtt"));
    EXPECT_FALSE(isSubtitleExtension("SRT"));
    EXPECT_FALSE(isSubtitleExtension("avi"));
    EXPECT_FALSE(isSubtitleExtension(""));
}

// Film.idx with Film.sub is one track, and a WebVTT file beside a film is one.
TEST(SideFilesTest, PairsAndWebVttAreTracksOfTheirFilm) {
    for (const char* film : {"vobsub_pair.mkv", "webvtt_side.mkv"}) {
        const auto context = FormatContext::open(test::mediaPath(film));
        ASSERT_TRUE(context && context->findStreams()) << film;
        EXPECT_EQ(SubtitleTracks().streamsOf(*context).size(), 1u) << film;
    }
}

TEST(SideFilesTest, WebVttStylesAndRegionsAreLeftOutOfWhatFFmpegReads) {
    EXPECT_EQ(withoutWebVttStyles("WEBVTT\n\nSTYLE\n::cue { color: red }\n\nREGION\nid:a\r\n\r\n"
                                  "NOTE kept\n\n00:01.000 --> 00:02.000\nSTYLE is a word\n"),
              "WEBVTT\n\nNOTE kept\n\n00:01.000 --> 00:02.000\nSTYLE is a word\n");
}

// Only what is spoken decides a side file's character set: a WebVTT header and comment in
// Latin-1 must not outweigh Cyrillic dialogue in windows-1251.
TEST(SideFilesTest, WebVttBlocksNeverReachTheDetection) {
    const fs::path folder = test::scratchFolder("webvtt_charset");
    const fs::path file = folder / "Film.vtt";
    std::ofstream(file, std::ios::binary)
        << "WEBVTT - \xdcbersetzung f\xfcr Gr\xfc\xdfe\n\n"
           "NOTE \xc4nderungen: M\xe4rz, \xd6l, S\xfc\xdfes, Gr\xf6\xdfe, Stra\xdfe, "
           "h\xe4\xdflich, T\xfcr, Fr\xfchst\xfcck, \xdcbung, K\xe4se\n\n"
           "00:00:01.000 --> 00:00:02.000\n"
           "\xcf\xf0\xe8\xe2\xe5\xf2, \xea\xe0\xea \xe4\xe5\xeb\xe0?\n";
    EXPECT_EQ(sideFileCharset(file.string()), "windows-1251");
    // Pictures carry no text to detect.
    EXPECT_EQ(sideFileCharset((folder / "Film.sup").string()), "");
}

}  // namespace
}  // namespace lorvane
