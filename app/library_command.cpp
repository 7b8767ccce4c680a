#include "app/library_command.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include <QStandardPaths>

#include "app/home_option.h"
#include "library/device_library.h"
#include "library/device_library_index.h"
#include "platform/paths.h"

namespace lorvane {

namespace {

constexpr const char* kUsage =
    "usage: lorvane library movies|albums|album NAME [--music=DIR] [--videos=DIR] [--home DIR]";

std::string standardFolder(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location).toStdString();
}

}  // namespace

int libraryCommand(const std::vector<std::string>& arguments, std::ostream& out) {
    std::string home;
    std::string music = standardFolder(QStandardPaths::MusicLocation);
    std::string videos = standardFolder(QStandardPaths::MoviesLocation);
    std::vector<std::string> words;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (readHomeOption(arguments, i, home)) {
            continue;
        }
        if (argument.rfind("--music=", 0) == 0) {
            music = argument.substr(8);
        } else if (argument.rfind("--videos=", 0) == 0) {
            videos = argument.substr(9);
        } else if (argument.rfind("--", 0) == 0) {
            std::cerr << "lorvane library: unknown option " << argument << std::endl;
            return 2;
        } else {
            words.push_back(argument);
        }
    }
    const bool valid = (words.size() == 1 && (words[0] == "movies" || words[0] == "albums")) ||
                       (words.size() == 2 && words[0] == "album");
    if (!valid) {
        std::cerr << kUsage << std::endl;
        return 2;
    }
    for (const std::string* folder : {&music, &videos}) {
        std::error_code error;
        if (!folder->empty() && !std::filesystem::is_directory(*folder, error)) {
            std::cerr << "lorvane library: no folder " << *folder << std::endl;
            return 1;
        }
    }

    const Paths paths(home);
    std::error_code error;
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
