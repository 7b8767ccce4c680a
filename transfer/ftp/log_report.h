#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lorvane {

// A change the FTP engine logged, as the FTP server reports it to its delegate.
struct LogReport {
    enum class Kind { Delete, Move, Update };
    Kind kind;
    std::string path;
    std::string toPath = {};  // moves only

    bool operator==(const LogReport&) const = default;
};

// Reads a change out of one engine message of level 5 (notice):
//   "Deleted PATH"                                        → delete PATH ("//" made "/")
//   "File successfully renamed or moved: [OLD]->[NEW]"    → move ROOT/OLD to ROOT/NEW
//   "PATH uploaded  (STATISTICS)"                         → update PATH ("//" made "/")
// OLD and NEW are relative to the connection root; NEW runs to the last "]", so names that
// hold "]" survive. Anything else is no change.
std::optional<LogReport> reportFromLogMessage(int level, std::string_view message,
                                              std::string_view connectionRoot);

}  // namespace lorvane
