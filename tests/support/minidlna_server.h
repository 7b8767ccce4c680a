#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/types.h>

#include "library/upnp/media_server.h"

namespace lorvane::test {

// Debian's minidlna as a real media server for one test: its own configuration, database and log
// under `folder`, a free port, a unique name and UUID. Stopped (by its pid) when destroyed.
class MinidlnaServer {
  public:
    struct MediaFolder {
        char kind;  // 'A' audio, 'V' video
        std::filesystem::path path;
    };

    MinidlnaServer(std::filesystem::path folder, std::vector<MediaFolder> media,
                   std::string friendlyName, std::string networkInterface = "lo");
    ~MinidlnaServer();
    MinidlnaServer(const MinidlnaServer&) = delete;
    MinidlnaServer& operator=(const MinidlnaServer&) = delete;

    // Starts the server and waits until its description answers. False (with the reason) when
    // it does not.
    bool start(std::string& reason);

    int port() const { return port_; }
    const std::string& uuid() const { return uuid_; }
    std::string descriptionURL() const;
    std::optional<MediaServer> mediaServer() const;

    // Browses until the container at `titles` (from the root) lists `count` items: the scan runs
    // after start and takes its time on a loaded machine.
    bool waitForItems(const std::vector<std::string>& titles, std::size_t count,
                      std::chrono::seconds timeout = std::chrono::seconds(90)) const;

    static bool available();

  private:
    const std::filesystem::path folder_;
    const std::vector<MediaFolder> media_;
    const std::string friendlyName_;
    const std::string networkInterface_;
    std::string uuid_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// A short clip made by FFmpeg's command line with this title tag: "audio" (MP3) or "video"
// (MPEG-4 in MP4). False when FFmpeg fails.
bool makeClip(const std::filesystem::path& path, const std::string& kind, const std::string& title,
              double seconds = 2);

// A TCP port on 127.0.0.1 that was free a moment ago.
int freePort();

// The first interface that is up, not loopback, can multicast and has an IPv4 address; an
// empty name when there is none (SSDP cannot be tried here).
struct MulticastInterface {
    std::string name;
    in_addr address{};
};
MulticastInterface multicastInterface();

}  // namespace lorvane::test
