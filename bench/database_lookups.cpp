// Lookups per second of the media database with the fingerprint check on, over 10,000 records of
// real files: the first lookups in a new database one by one and as a folder's batch (as the
// folder screen makes them), then lookups of existing records.
// Usage: database_lookups [FOLDER]   (default: a folder under /tmp)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/database.h"

namespace {

double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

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
    {
        lorvane::Database db((folder / "Single.sqlite").string());
        db.hasPassword();  // opened
        const auto start = std::chrono::steady_clock::now();
        for (const auto& path : paths) {
            db.mediaFileWithFilename(path);
        }
        std::printf("first lookups one by one: %.0f per second\n", kRecords / seconds(start));
    }
    lorvane::Database db((folder / "Database.sqlite").string());
    db.hasPassword();
    auto start = std::chrono::steady_clock::now();
    db.mediaFilesWithFilenames(paths);
    std::printf("first lookups of a folder's files: %.0f per second\n", kRecords / seconds(start));
    start = std::chrono::steady_clock::now();
    for (const auto& path : paths) {
        db.mediaFileWithFilename(path);
    }
    std::printf("lookups of existing records, check on: %.0f per second\n",
                kRecords / seconds(start));
    fs::remove_all(folder);
}
