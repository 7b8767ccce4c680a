// Lookups per second of the media database with the fingerprint check on, over 10,000 records of
// real files. Usage: database_lookups [FOLDER]   (default: a folder under /tmp)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/database.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "lorvane-db";
    constexpr int kRecords = 10'000;
    fs::remove_all(folder);
    fs::create_directories(folder / "media");
    std::string content(8192, 'x');
    std::vector<std::string> paths;
    for (int i = 0; i < kRecords; ++i) {
        paths.push_back((folder / "media" / ("item" + std::to_string(i) + ".mp3")).string());
        content[0] = static_cast<char>(i);
        std::ofstream(paths.back(), std::ios::binary) << content;
    }
    lorvane::Database db((folder / "Database.sqlite").string());
    const auto created = std::chrono::steady_clock::now();
    for (const auto& path : paths) {
        db.mediaFileWithFilename(path);
    }
    const auto looked = std::chrono::steady_clock::now();
    for (const auto& path : paths) {
        db.mediaFileWithFilename(path);
    }
    const auto done = std::chrono::steady_clock::now();
    const auto seconds = [](auto from, auto to) {
        return std::chrono::duration<double>(to - from).count();
    };
    std::printf("first lookups (records made): %.0f per second\n",
                kRecords / seconds(created, looked));
    std::printf("lookups of existing records, check on: %.0f per second\n",
                kRecords / seconds(looked, done));
    fs::remove_all(folder);
}
