/*
 * Checks the two steps from playlist bytes to something playable. readM3uEntries turns the raw
 * bytes of a list into its entry lines as UTF-8, and resolveM3uEntry turns one entry into an
 * absolute path, relative to the folder of the list, or leaves a web address as it is. Both tests
 * run over tables and open no playlist on disk.
 */
#include "library/m3u_playlist.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lorvane {
namespace {

struct M3uCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> entries;
};

// Expected entries are UTF-8 whatever the input charset, so this source must itself be saved and
// compiled as UTF-8.
const M3uCase kCases[] = {
    {"empty file", "", {}},
    {"only comments and blank lines", "#EXTM3U\n\n#EXTINF:3,Title\n\n", {}},
    {"line feeds, last line without one",
     "#EXTM3U\nfirst.mp3\n\nsub/second.flac\nlast.mp3",
     {"first.mp3", "sub/second.flac", "last.mp3"}},
    // A blank CRLF line is a lone carriage return, and blank once that is gone.
    {"CRLF lines, blank and comment",
     "#EXTM3U\r\n#EXTINF:123,Someone - Song\r\none.mp3\r\n\r\ntwo.mp3\r\n",
     {"one.mp3", "two.mp3"}},
    {"only one carriage return is removed", "a.mp3\r\r\n", {"a.mp3\r"}},
    {"a comment only at the start of a line",
     " #not a comment.mp3\nx#y.mp3\n",
     {" #not a comment.mp3", "x#y.mp3"}},
    {"UTF-8 stays", "#EXTM3U\nCaf\xc3\xa9 cr\xc3\xa8me.mp3\n", {"Café crème.mp3"}},
    // "Кино - Группа крови.mp3", "Звезда по имени Солнце.mp3", "Пачка сигарет.mp3": the last
    // alone reads as ISO-8859-7, the list as a whole as windows-1251.
    {"windows-1251 list",
     "#EXTM3U\r\n#EXTINF:245,\xcf\xe5\xf1\xed\xff\r\n"
     "\xca\xe8\xed\xee - \xc3\xf0\xf3\xef\xef\xe0 \xea\xf0\xee\xe2\xe8.mp3\r\n"
     "\xc7\xe2\xe5\xe7\xe4\xe0 \xef\xee \xe8\xec\xe5\xed\xe8 \xd1\xee\xeb\xed\xf6\xe5.mp3\r\n"
     "\xcf\xe0\xf7\xea\xe0 \xf1\xe8\xe3\xe0\xf0\xe5\xf2.mp3\r\n",
     {"Кино - Группа крови.mp3", "Звезда по имени Солнце.mp3", "Пачка сигарет.mp3"}},
};

TEST(M3uPlaylistTest, ReadsEntries) {
    for (const auto& c : kCases) {
        EXPECT_EQ(readM3uEntries(c.bytes), c.entries) << c.name;
    }
}

TEST(M3uPlaylistTest, ResolvesEntriesAsPlayersDo) {
    struct Case {
        const char* entry;
        const char* path;
    };
    // Dots are resolved in the text, without the disk: from /music/lists, "sub/../../album" climbs
    // back to /music and ends in /music/album. Percent escapes are decoded in file: addresses,
    // while the plain name "100%.mp3" keeps its sign.
    const Case cases[] = {
        {"song.mp3", "/music/lists/song.mp3"},
        {"./sub/song.mp3", "/music/lists/sub/song.mp3"},
        {"../album/song.mp3", "/music/album/song.mp3"},
        {"sub/../../album/./song.mp3", "/music/album/song.mp3"},
        {"../../../../song.mp3", "/song.mp3"},  // no folder above the root
        {"/elsewhere/song.mp3", "/elsewhere/song.mp3"},
        {"/elsewhere//x/../song.mp3", "/elsewhere/song.mp3"},
        {"file:///elsewhere/My%20Song%C3%A9.mp3", "/elsewhere/My Songé.mp3"},
        {"file://localhost/elsewhere/song.mp3", "/elsewhere/song.mp3"},
        {"http://example.com/a/../song.mp3", "http://example.com/a/../song.mp3"},
        {"100%.mp3", "/music/lists/100%.mp3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolveM3uEntry("/music/lists/list.m3u", c.entry), c.path) << c.entry;
    }
}

}  // namespace
}  // namespace lorvane
