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
    unsigned maxClients = 64;             // --maxclients=N; the next client gets 421
    // --maxperaddress=N: clients from one address at once; the next from there gets 421, so
    // that one machine cannot take every place.
    unsigned maxClientsPerAddress = 8;
    std::chrono::seconds idleTimeout{300};  // --idletimeout=S; SITE IDLE changes it per client
    // --logintimeout=S: a client that has not logged in this long after connecting is closed,
    // so that silent connections hold no place for long.
    std::chrono::seconds loginTimeout{30};
    std::chrono::seconds passiveTimeout{30};  // --passivetimeout=S: wait for a passive connection
};

// Throws std::invalid_argument naming the first argument it does not understand.
Options parseOptions(const std::vector<std::string>& arguments);

}  // namespace lorvane::ftp
