#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string>

namespace lorvane::ftp {

// One item as the listings show it; links are already followed.
struct ListingEntry {
    std::string name;
    struct stat status {};
    std::string permissions;  // the MLST "perm" letters the client would be allowed
};

// The MLST facts a client asked for (OPTS MLST); all by default.
struct MlstFacts {
    bool type = true;
    bool size = true;
    bool modify = true;
    bool perm = true;
    bool unique = true;
};

// Lines of LIST ("ls -l"), MLSD/MLST and times, each ending in CRLF where it is a line. Month
// names are English and times are formatted by hand, so the server's locale never shows.
class ListingFormatter {
  public:
    // "-rw-r--r--    1 ftp      ftp          1000 Mar  5 14:02 name": the time of day for the
    // last six months, the year otherwise, in the server's time zone.
    static std::string longLine(const ListingEntry& entry, std::time_t now);
    // "type=file;size=1000;modify=20240305140200;perm=adfrw;unique=803g2a1; name"
    static std::string factsLine(const ListingEntry& entry, const MlstFacts& facts);
    // The facts FEAT announces, the chosen ones starred: "type*;size*;modify*;perm*;unique*;".
    static std::string factsFeature(const MlstFacts& facts);
    // YYYYMMDDHHMMSS in UTC.
    static std::string timeValue(std::time_t time);
    static std::string modeLetters(mode_t mode);
};

}  // namespace lorvane::ftp
