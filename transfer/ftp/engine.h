#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/folder_locks.h"
#include "transfer/ftp/change_listener.h"
#include "transfer/ftp/options.h"

namespace Poco::Net {
class ServerSocket;
class StreamSocket;
}  // namespace Poco::Net

namespace lorvane::ftp {

class Session;
struct SessionConfig;

// The FTP engine: serves a folder to anonymous clients on one port (IPv4, and IPv6 where the
// system has it), one thread per client up to a limit in all and a smaller one per client
// address, and tells a listener what clients change. `run` blocks its caller's thread until `stop`
// is called from another; that closes the listening socket at once and ends every session.
class Engine {
  public:
    using LogCallback = std::function<void(int level, const std::string& message)>;

    Engine();
    // `run` must have returned.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Receives every message the engine logs, on the thread that logs it.
    void setLogCallback(LogCallback callback);
    // The folders no client reaches; set before `run`.
    void setFolderLocks(FolderLocks locks) { locks_ = std::move(locks); }
    // Told of every change a client makes, until `run` returns; set before `run`. Not owned.
    void setChangeListener(ChangeListener* listener) { changes_ = listener; }

    // Serves `root` until stopped. False when the folder or the port could not be used (see
    // failure()).
    bool run(const Options& options, const std::string& root);
    // From any thread, also before `run` started: that run then ends at once.
    void stop();

    // The port once listening; 0 when the run failed or was stopped before it listened.
    uint16_t waitUntilListening();
    std::string failure() const;

  private:
    struct Slot {
        std::unique_ptr<Session> session;
        std::thread thread;
        bool finished = false;
    };

    void log(int level, const std::string& message);
    bool fail(const std::string& message);
    void serve(const SessionConfig& config);
    // Takes the next waiting client of `listening`; after running out of descriptors, waits a
    // moment for a session to end or a stop before trying again.
    void acceptFrom(const SessionConfig& config, int listening);
    void admit(const SessionConfig& config, Poco::Net::StreamSocket socket);
    // Joins the sessions that ended (all of them with `all`).
    void reap(bool all);
    void wake();

    const int wakeFd_;  // eventfd: stop() and ending sessions wake the accept loop

    mutable std::mutex lock_;  // guards everything below
    std::condition_variable stateChanged_;
    FolderLocks locks_;
    ChangeListener* changes_ = nullptr;
    enum class State { Idle, Listening, Failed, Ended } state_ = State::Idle;
    bool stopRequested_ = false;
    uint16_t port_ = 0;
    std::string failure_;
    LogCallback log_;
    std::unique_ptr<Poco::Net::ServerSocket> listener_;   // IPv4
    std::unique_ptr<Poco::Net::ServerSocket> listener6_;  // IPv6 on the same port, if any
    std::list<Slot> sessions_;
};

}  // namespace lorvane::ftp
