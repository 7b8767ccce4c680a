#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace lorvane::ftp {

// How one engine run serves: parsed from its argument vector ("ftpd", then options).
struct Options {
    uint16_t port = 21;                   // -S PORT; 0 takes any free port
    bool anonymousCanCreateDirs = false;  // --anonymouscancreatedirs
    bool dontResolve = false;             // --dontresolve: log client addresses, not host names
    bool allowDotFiles = false;           // --allowdotfiles: names starting with "." are served
    bool customerProof = false;           // --customerproof: no SITE CHMOD that locks the owner out
    unsigned maxClients = 16;             // --maxclients=N; the next client gets 421
    std::chrono::seconds idleTimeout{300};    // --idletimeout=S; SITE IDLE changes it per client
    std::chrono::seconds passiveTimeout{30};  // --passivetimeout=S: wait for a passive connection
};

// Throws std::invalid_argument naming the first argument it does not understand.
Options parseOptions(const std::vector<std::string>& arguments);

}  // namespace lorvane::ftp
