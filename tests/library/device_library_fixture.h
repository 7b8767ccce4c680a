#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_media.h"

namespace lorvane::test {

// Music and Videos folders made of the test media: "Blue Album" (by tag) spread over two
// folders with a cover on its first song, an untagged song in "Loose", a movie, and files that
// are no media.
struct DeviceLibraryFolders {
    explicit DeviceLibraryFolders(const std::string& name) : root(scratchFolder(name)) {
        namespace fs = std::filesystem;
        fs::create_directories(music() + "/Blue");
        fs::create_directories(music() + "/Elsewhere");
        fs::create_directories(music() + "/Loose");
        fs::create_directories(videos() + "/Holidays");
        fs::copy_file(mediaPath("album_track1.mp3"), music() + "/Blue/01 first.mp3");
        fs::copy_file(mediaPath("album_track2.mp3"), music() + "/Elsewhere/a second.mp3");
        fs::copy_file(mediaPath("untagged_song.mp3"), music() + "/Loose/untagged song.mp3");
        fs::copy_file(mediaPath("library_movie.mp4"), videos() + "/Holidays/movie.mp4");
        std::ofstream(music() + "/Blue/notes.txt") << "not a song";
        std::ofstream(videos() + "/readme.md") << "not a movie";
    }

    std::string music() const { return (root / "Music").string(); }
    std::string videos() const { return (root / "Videos").string(); }
    std::string index() const { return (root / "DeviceLibrary.sqlite").string(); }

    std::filesystem::path root;
};

}  // namespace lorvane::test
