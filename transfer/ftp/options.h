#pragma once

#include <chrono>
#include <cstdint>

namespace lorvane::ftp {

// How one engine run serves. The defaults are the cautious ones: a client may do more only
// where an option says so.
struct Options {
    uint16_t port = 21;                   // 0 takes any free port
    bool anonymousCanCreateDirs = false;  // MKD is allowed
    bool dontResolve = false;             // log client addresses, not host names
    bool allowDotFiles = false;           // names starting with "." are served
    bool customerProof = false;           // no SITE CHMOD that locks the owner out
    unsigned maxClients = 64;             // the next client gets 421
    // Clients from one address at once; the next from there gets 421, so that one machine
    // cannot take every place.
    unsigned maxClientsPerAddress = 8;
    std::chrono::seconds idleTimeout{300};  // SITE IDLE changes it per client
    // A client that has not logged in this long after connecting is closed, so that silent
    // connections hold no place for long.
    std::chrono::seconds loginTimeout{30};
    std::chrono::seconds passiveTimeout{30};  // wait for a passive connection
};

}  // namespace lorvane::ftp
