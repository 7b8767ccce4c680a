/*
 * Lists movies, albums or the songs of one album for the command line. The arguments are checked
 * first, then the one folder the listing needs; after that the home's library folder is created,
 * the index in it is opened and the library is read. Listings go to the given stream and errors to
 * standard error. The result is the exit status: 0 after a listing, 1 when the folder or the album
 * is not found.
 */
#include "app/library_command.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include <QStandardPaths>

#include "app/command_line.h"
#include "library/device_library.h"
#include "library/device_library_index.h"
#include "platform/paths.h"

namespace lorvane {

namespace {

std::string standardFolder(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location).toStdString();
}

}  // namespace

int libraryCommand(const std::vector<std::string>& arguments, std::ostream& out) {
    CommandLine line("library",
                     "movies|albums|album NAME [--music DIR] [--videos DIR] [--home DIR]",
                     "Lists the movies of the Videos folder, the albums of the Music folder, or "
                     "the songs of one album, with the keys that play them.");
    line.option("music", "DIR", "the Music folder (default: the desktop's)")
        .option("videos", "DIR", "the Videos folder (default: the desktop's)")
        .homeOption();
    if (const auto status = line.parse(arguments, out)) {
        return *status;
    }
    const std::string home = line.home();
    const std::string music = line.value("music", standardFolder(QStandardPaths::MusicLocation));
    const std::string videos = line.value("videos", standardFolder(QStandardPaths::MoviesLocation));
    const std::vector<std::string>& words = line.positional();
    // "movies" and "albums" stand alone, while "album" takes exactly one more word, so a title
    // with spaces has to arrive as a single quoted argument.
    const bool valid = (words.size() == 1 && (words[0] == "movies" || words[0] == "albums")) ||
                       (words.size() == 2 && words[0] == "album");
    if (!valid) {
        return line.fail(words.empty() ? "say what to list: movies, albums or album NAME"
                                       : "cannot list \"" + words[0] + "\"");
    }
    // Each listing reads one folder; the other need not exist.
    const std::string& folder = words[0] == "movies" ? videos : music;
    std::error_code error;
    // With the error_code overload a path that cannot be examined counts as no folder instead of
    // throwing. An empty folder name skips this check.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        std::cerr << "lorvane library: no folder " << folder << std::endl;
        return 1;
    }

    const Paths paths(home);
    // Comes before the index is opened, since a new home may not have this folder yet.
    std::filesystem::create_directories(paths.library(), error);
    auto index =
        std::make_shared<DeviceLibraryIndex>(DeviceLibraryIndex::pathNextTo(paths.database()));
    const DeviceLibrary library(music, videos, index);
    if (words[0] == "movies") {
        for (const auto& item : library.movies()) {
            out << item.key << '\t' << item.title << '\n';
        }
        out.flush();
        return 0;
    }
    const auto albums = library.albums();
    if (words[0] == "albums") {
        for (const auto& album : albums) {
            out << album.title << '\n';
        }
        out.flush();
        return 0;
    }
    for (const auto& album : albums) {
        // Titles are compared exactly, case included, and only the first album that matches is
        // listed.
        if (album.title == words[1]) {
            for (const auto& item : album.items) {
                out << item.key << '\t' << item.title << '\n';
            }
            out.flush();
            return 0;
        }
    }
    std::cerr << "lorvane library: no album \"" << words[1] << "\"" << std::endl;
    return 1;
}

}  // namespace lorvane
