/*
 * Turns one listing entry into the text a client receives: an "ls -l" line, or a line of
 * "name=value;" facts followed by the name. The caller supplies the stat data and, for the long
 * form, the current time, so nothing here touches the disk or keeps state between calls. The long
 * form writes local time and the facts write UTC. Names are appended unchanged, so both kinds of
 * line rely on the caller for names without line ends.
 */
#include "transfer/ftp/listing_formatter.h"

#include <cstdio>

namespace lorvane::ftp {

namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::time_t kSixMonths = 183L * 24 * 3600;

char typeLetter(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFDIR:
            return 'd';
        case S_IFLNK:
            return 'l';
        case S_IFCHR:
            return 'c';
        case S_IFBLK:
            return 'b';
        case S_IFIFO:
            return 'p';
        case S_IFSOCK:
            return 's';
        default:
            return '-';
    }
}

}  // namespace

// Starts with ten dashes and overwrites the places whose bits are set. Mode 0644 sets bits 0, 1, 3
// and 6 of the loop, which gives "-rw-r--r--" for a regular file.
std::string ListingFormatter::modeLetters(mode_t mode) {
    std::string letters = "----------";
    letters[0] = typeLetter(mode);
    const char* rwx = "rwx";
    for (int bit = 0; bit < 9; ++bit) {
        // 0400 is the owner's read bit, and each shift moves one place right: bit 4 tests 0020,
        // group write, and puts rwx[1], "w", at index 5.
        if (mode & (0400 >> bit)) {
            letters[1 + bit] = rwx[bit % 3];
        }
    }
    // The three special bits share the execute places, so this must come after the loop. A small
    // letter says execute is set too, a capital that it is not: 04755 gives "rws" for the owner,
    // 04644 gives "rwS".
    if (mode & S_ISUID) {
        letters[3] = (mode & S_IXUSR) ? 's' : 'S';
    }
    if (mode & S_ISGID) {
        letters[6] = (mode & S_IXGRP) ? 's' : 'S';
    }
    if (mode & S_ISVTX) {
        letters[9] = (mode & S_IXOTH) ? 't' : 'T';
    }
    return letters;
}

std::string ListingFormatter::longLine(const ListingEntry& entry, std::time_t now) {
    const std::time_t modified = entry.status.st_mtime;
    std::tm local{};
    localtime_r(&modified, &local);
    char when[16];
    // Times up to an hour ahead still count as recent, so a slightly fast clock on the writer's
    // side does not switch the line to the year form.
    if (modified > now - kSixMonths && modified < now + 3600) {
        std::snprintf(when, sizeof when, "%s %2d %02d:%02d", kMonths[local.tm_mon], local.tm_mday,
                      local.tm_hour, local.tm_min);
    } else {
        // The width of 5 makes " 2024" as wide as "14:02", so the names line up in both forms.
        std::snprintf(when, sizeof when, "%s %2d %5d", kMonths[local.tm_mon], local.tm_mday,
                      local.tm_year + 1900);
    }
    char head[128];
    std::snprintf(head, sizeof head, "%s %4lu %-8s %-8s %13llu %s ",
                  modeLetters(entry.status.st_mode).c_str(),
                  static_cast<unsigned long>(entry.status.st_nlink), "ftp", "ftp",
                  static_cast<unsigned long long>(entry.status.st_size), when);
    // The name is joined outside the fixed buffer, so its length cannot cut the line short.
    return head + entry.name + "\r\n";
}

std::string ListingFormatter::factsLine(const ListingEntry& entry, const MlstFacts& facts) {
    const bool folder = S_ISDIR(entry.status.st_mode);
    std::string line;
    if (facts.type) {
        line += folder                          ? "type=dir;"
                : S_ISREG(entry.status.st_mode) ? "type=file;"
                                                : "type=OS.unix=special;";
    }
    // Folders get no size fact, even when the client chose it.
    if (facts.size && !folder) {
        line += "size=" + std::to_string(entry.status.st_size) + ";";
    }
    if (facts.modify) {
        line += "modify=" + timeValue(entry.status.st_mtime) + ";";
    }
    if (facts.perm) {
        line += "perm=" + entry.permissions + ";";
    }
    if (facts.unique) {
        char unique[48];
        // "g" is no hexadecimal digit, so it separates device and inode without doubt: 0x803 and
        // 0x2a1 give "803g2a1".
        std::snprintf(unique, sizeof unique, "%llxg%llx",
                      static_cast<unsigned long long>(entry.status.st_dev),
                      static_cast<unsigned long long>(entry.status.st_ino));
        line += std::string("unique=") + unique + ";";
    }
    // The space stays even when no fact was chosen, because it marks where the name starts.
    return line + " " + entry.name + "\r\n";
}

std::string ListingFormatter::factsFeature(const MlstFacts& facts) {
    std::string feature;
    const auto add = [&feature](const char* name, bool chosen) {
        feature += name;
        feature += chosen ? "*;" : ";";
    };
    add("type", facts.type);
    add("size", facts.size);
    add("modify", facts.modify);
    add("perm", facts.perm);
    add("unique", facts.unique);
    return feature;
}

std::string ListingFormatter::timeValue(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

}  // namespace lorvane::ftp
