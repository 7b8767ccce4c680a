#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "library/directory_watcher.h"

namespace lorvane::test {

struct WatcherReport {
    std::string line;  // "+name" added, "-name" removed; the path relative to the watched folder
    std::string path;  // as reported
    std::chrono::steady_clock::time_point time;
    std::thread::id thread;
};

// Every report of a watcher, as its delegate receives them (on the main thread only).
class WatcherReports : public DirectoryWatcherDelegate {
  public:
    explicit WatcherReports(std::filesystem::path folder) : folder_(std::move(folder)) {}

    void directoryWatcherItemAdded(DirectoryWatcher&, const std::string& path) override {
        record('+', path);
    }
    void directoryWatcherItemRemoved(DirectoryWatcher&, const std::string& path) override {
        record('-', path);
    }

    // The lines in the order reported, leaving out the probes that found the watch in place.
    std::vector<std::string> lines() const {
        std::vector<std::string> lines;
        for (const auto& report : reports_) {
            if (!isProbe(report.line)) {
                lines.push_back(report.line);
            }
        }
        return lines;
    }
    const WatcherReport* find(const std::string& line) const {
        const auto found =
            std::find_if(reports_.begin(), reports_.end(),
                         [&](const WatcherReport& report) { return report.line == line; });
        return found == reports_.end() ? nullptr : &*found;
    }
    bool has(const std::string& line) const { return find(line) != nullptr; }
    size_t size() const { return reports_.size(); }
    void clear() { reports_.clear(); }

    static constexpr char kProbePrefix[] = ".probe-";
    static bool isProbe(const std::string& line) { return line.compare(1, 7, kProbePrefix) == 0; }

  private:
    void record(char kind, const std::string& path) {
        reports_.push_back({kind + std::filesystem::path(path).lexically_relative(folder_).string(),
                            path, std::chrono::steady_clock::now(), std::this_thread::get_id()});
    }

    const std::filesystem::path folder_;
    std::vector<WatcherReport> reports_;
};

// POCO's thread puts the inotify watch in place only after the watcher is made, and what happens
// before that is not seen. Folders are reported at once: the first probe folder reported shows
// that the watch is in place. The probes are removed again, and their removals awaited.
// `runUntil(done, timeout)` runs the main loop until `done` holds or the time-out passes.
template <typename RunUntil>
bool waitUntilWatching(const std::filesystem::path& folder, const WatcherReports& reports,
                       RunUntil runUntil) {
    using namespace std::chrono_literals;
    std::vector<std::string> probes;
    for (int attempt = 0; attempt < 60; ++attempt) {
        probes.push_back(WatcherReports::kProbePrefix + std::to_string(attempt));
        std::filesystem::create_directory(folder / probes.back());
        // Short waits first: most often the watch is in place after a few milliseconds. A probe
        // that was seen only late does no harm.
        const auto wait = std::min(1000ms, 20ms * (1 << std::min(attempt, 6)));
        if (runUntil([&] { return reports.has("+" + probes.back()); }, wait)) {
            for (const auto& probe : probes) {
                std::filesystem::remove(folder / probe);
            }
            return runUntil(
                [&] {
                    return std::all_of(probes.begin(), probes.end(), [&](const std::string& probe) {
                        return reports.has("-" + probe);
                    });
                },
                60000ms);
        }
    }
    return false;
}

inline void writeFile(const std::filesystem::path& path, const std::string& content = "data") {
    std::ofstream(path, std::ios::binary) << content;
}

inline void appendToFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::app) << content;
}

}  // namespace lorvane::test
