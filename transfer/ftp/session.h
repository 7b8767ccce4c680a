#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <Poco/Net/StreamSocket.h>

#include "transfer/ftp/change_listener.h"
#include "transfer/ftp/control_channel.h"
#include "transfer/ftp/data_channel.h"
#include "transfer/ftp/data_transfer.h"
#include "transfer/ftp/listing_formatter.h"
#include "transfer/ftp/options.h"
#include "transfer/ftp/path_resolver.h"

namespace lorvane::ftp {

// Log levels of the engine's messages (as syslog numbers them).
enum LogLevel { kLogError = 3, kLogWarning = 4, kLogNotice = 5, kLogInfo = 6 };

// What every session of one engine run shares; read-only while the engine runs.
struct SessionConfig {
    Options options;
    std::string root;  // the served folder as the owner named it: reported paths start with it
    PathResolver resolver;
    std::function<void(int level, const std::string& message)> log;
    ChangeListener* changes = nullptr;  // may be none
};

// What one client has set up so far.
struct SessionState {
    bool userGiven = false;
    bool loggedIn = false;
    std::string workingDirectory = "/";
    uint64_t restartOffset = 0;             // REST, used up by the next transfer
    std::optional<std::string> renameFrom;  // RNFR, for the RNTO right after it
    bool extendedPassiveOnly = false;       // after EPSV ALL
    bool binary = false;                    // TYPE I; only the replies differ
    MlstFacts facts;
    std::chrono::seconds idleTimeout{300};
    bool quitting = false;
};

// One client's control connection, served on a thread of its own: reads command lines and
// runs them one at a time, transfers included. Everything here belongs to that thread, except
// `interrupt`.
class Session {
  public:
    Session(const SessionConfig& config, Poco::Net::StreamSocket socket);

    void run();
    // Ends the session from any thread: its waits wake and its client sees the connection close.
    void interrupt() { control_.interrupt(); }

    // What the command handlers use.
    void reply(int code, std::string_view text) { control_.reply(code, text); }
    void send(std::string_view text) { control_.send(text); }
    void log(int level, const std::string& message) const;
    // The client's name resolved inside the root, or nothing after the refusal was replied.
    std::optional<PathResolver::Result> resolve(std::string_view name, PathResolver::Links links);
    // Log a change a client made (as a notice) and tell the listener; paths are virtual ones.
    void reportDeleted(const std::string& virtualPath) const;
    void reportMoved(const std::string& virtualPath, const std::string& toVirtualPath) const;
    void reportUploaded(const std::string& virtualPath, const std::string& statistics) const;
    // Makes the prepared data connection after sending the preliminary reply; replies 425 (or
    // ends the session) and returns nothing when it cannot be made.
    std::optional<Poco::Net::StreamSocket> openData(std::string_view preliminary);
    // Replies how a transfer ended.
    void finishTransfer(const DataTransfer& transfer, DataTransfer::Outcome outcome);

    SessionState& state() { return state_; }
    const Options& options() const { return config_.options; }
    const PathResolver& resolver() const { return config_.resolver; }
    ControlChannel& control() { return control_; }
    DataChannel& data() { return data_; }

  private:
    void execute(const std::string& line);
    // The path reports name an item by: the root as the owner gave it, then the client's path.
    std::string reportedPath(const std::string& virtualPath) const;
    // `result` with the names it holds that the listings show in another form (see
    // display_name.h) replaced by their stored names, and resolved again.
    PathResolver::Result withStoredNames(PathResolver::Result result,
                                         PathResolver::Links links) const;

    const SessionConfig& config_;
    ControlChannel control_;
    DataChannel data_;
    SessionState state_;
};

}  // namespace lorvane::ftp
