/*
 * Runs a real minidlnad as a child process and makes clips for it to serve. start() writes a
 * configuration, forks, and polls the description over HTTP until it answers; waitForItems() then
 * browses until the scan has listed the media. The process id ties these together: it is positive
 * only while there is a child to stop and reap, which the destructor does. The free functions find
 * a port, find an interface for multicast, and call ffmpeg through the shell.
 */
#include "support/minidlna_server.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "library/upnp/content_directory.h"

namespace lorvane::test {
namespace {

constexpr const char* kMinidlna = "/usr/sbin/minidlnad";

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so each
// one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

}  // namespace

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 has the kernel choose at bind; getsockname then tells which one it took, in network
    // byte order.
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

MulticastInterface multicastInterface() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return {};
    }
    MulticastInterface found;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        // An interface may have no address at all, so the pointer is tested before its family is
        // read.
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET && (flags & IFF_UP) &&
            (flags & IFF_MULTICAST) && !(flags & IFF_LOOPBACK)) {
            // Name and address are copied out, as the list's memory is released below.
            found.name = entry->ifa_name;
            found.address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr;
            break;
        }
    }
    ::freeifaddrs(list);
    return found;
}

// Any kind other than "video" makes an MP3. The call blocks until ffmpeg ends, and an existing
// file at the path is overwritten.
bool makeClip(const std::filesystem::path& path, const std::string& kind, const std::string& title,
              double seconds) {
    std::filesystem::create_directories(path.parent_path());
    const std::string length = std::to_string(seconds);
    std::string command = "ffmpeg -nostdin -loglevel error -y ";
    if (kind == "video") {
        command += "-f lavfi -i testsrc=size=160x120:rate=10:duration=" + length +
                   " -f lavfi -i sine=frequency=330:duration=" + length +
                   " -c:v mpeg4 -c:a aac -shortest ";
    } else {
        command += "-f lavfi -i sine=frequency=440:duration=" + length + " -c:a libmp3lame ";
    }
    command += "-metadata title=" + quoted(title) + " " + quoted(path.string());
    return std::system(command.c_str()) == 0;
}

bool MinidlnaServer::available() {
    return ::access(kMinidlna, X_OK) == 0;
}

MinidlnaServer::MinidlnaServer(std::filesystem::path folder, std::vector<MediaFolder> media,
                               std::string friendlyName, std::string networkInterface)
    : folder_(std::move(folder)),
      media_(std::move(media)),
      friendlyName_(std::move(friendlyName)),
      networkInterface_(std::move(networkInterface)) {
    std::random_device random;
    // Four and eight hex digits plus the terminating zero. They form the last group of the UUID,
    // so that each server differs from others running at the same time.
    char tail[13];
    std::snprintf(tail, sizeof tail, "%04x%08x", random() & 0xffff, random());
    uuid_ = "4c6f7276-616e-6554-6573-" + std::string(tail);
}

MinidlnaServer::~MinidlnaServer() {
    // The test matters: pid_ is -1 without a child, and kill(-1) would signal every process this
    // user may signal. Waiting afterwards reaps the child and ensures it no longer writes in the
    // folder.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::string MinidlnaServer::descriptionURL() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/rootDesc.xml";
}

std::optional<MediaServer> MinidlnaServer::mediaServer() const {
    return fetchMediaServer(descriptionURL());
}

// On failure after the fork the reason names the file with the server's output. When the wait
// times out, the child still runs and pid_ is kept, so the destructor stops it.
bool MinidlnaServer::start(std::string& reason) {
    if (!available()) {
        reason = "minidlna is not installed";
        return false;
    }
    std::filesystem::create_directories(folder_ / "db");
    std::filesystem::create_directories(folder_ / "log");
    port_ = freePort();
    const auto conf = folder_ / "minidlna.conf";
    {
        // The stream lives in a block of its own so that the file is flushed and closed before the
        // child reads it.
        std::ofstream out(conf);
        out << "port=" << port_ << "\n"
            << "network_interface=" << networkInterface_ << "\n"
            << "inotify=no\n"
            << "db_dir=" << (folder_ / "db").string() << "\n"
            << "log_dir=" << (folder_ / "log").string() << "\n"
            << "friendly_name=" << friendlyName_ << "\n"
            << "uuid=" << uuid_ << "\n";
        for (const MediaFolder& media : media_) {
            out << "media_dir=" << media.kind << "," << media.path.string() << "\n";
        }
    }
    // Both strings are made before the fork, leaving the child only system calls until exec. After
    // a fork in a threaded program, allocating there could block on a lock held by a thread that
    // no longer exists.
    const std::string log = (folder_ / "minidlna.out").string();
    const std::string pidFile = (folder_ / "minidlna.pid").string();
    pid_ = ::fork();
    // The child sends its output to the log and becomes the server under the same pid. If exec
    // fails, _exit leaves without running the test program's exit handlers or flushing its copied
    // buffers, and the parent's loop sees the child end.
    if (pid_ == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execl(kMinidlna, kMinidlna, "-f", conf.c_str(), "-S", "-P", pidFile.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid_ < 0) {
        reason = "fork failed";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // A child that ended is noticed at once instead of after 60 seconds. This call also reaps
        // it, so pid_ is cleared: the number may be reused by another process.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            reason = "minidlna ended at start, see " + log;
            return false;
        }
        if (mediaServer()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    reason = "minidlna's description did not answer, see " + log;
    return false;
}

// More than `count` items also satisfies it. A server that does not answer, or a container not
// there yet, just leads to another round. The deadline is looked at between rounds, so a slow
// browse can run past it.
bool MinidlnaServer::waitForItems(const std::vector<std::string>& titles, std::size_t count,
                                  std::chrono::seconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto server = mediaServer()) {
            ContentDirectory directory(*server);
            if (auto id = directory.containerAtPath(titles)) {
                std::size_t items = 0;
                for (const auto& object : directory.children(*id)) {
                    // Containers are not counted: two folders and three tracks make 3.
                    items += object.isContainer ? 0 : 1;
                }
                if (items >= count) {
                    return true;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

}  // namespace lorvane::test
