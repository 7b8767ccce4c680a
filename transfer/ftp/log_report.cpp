/*
 * Recovers file changes from the engine's log text, the same three wordings that the session's
 * report methods write. The level is checked first, then the two fixed openings, and last the
 * upload text, which follows the path and so must be searched for. Deleted and uploaded paths are
 * taken as full paths, while moved ones get the connection root put in front.
 */
#include "transfer/ftp/log_report.h"

namespace lorvane {

namespace {

constexpr int kNotice = 5;
constexpr std::string_view kDeleted = "Deleted ";
constexpr std::string_view kMoved = "File successfully renamed or moved";
constexpr std::string_view kUploaded = "uploaded  (";

// Every "//" becomes "/", left to right without overlaps.
std::string singleSlashes(std::string_view path) {
    std::string result;
    result.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        result += path[i];
        // Skipping the second slash means it is not compared with a third: "a//b" gives "a/b", but
        // "///a" gives "//a".
        if (path[i] == '/' && i + 1 < path.size() && path[i + 1] == '/') {
            ++i;
        }
    }
    return result;
}

}  // namespace

std::optional<LogReport> reportFromLogMessage(int level, std::string_view message,
                                              std::string_view connectionRoot) {
    if (level != kNotice) {
        return std::nullopt;
    }
    if (message.substr(0, kDeleted.size()) == kDeleted) {
        return LogReport{
            LogReport::Kind::Delete, singleSlashes(message.substr(kDeleted.size())), {}};
    }
    if (message.substr(0, kMoved.size()) == kMoved) {
        std::string prefix(connectionRoot);
        if (prefix.empty() || prefix.back() != '/') {
            prefix += '/';
        }
        const size_t open = message.find('[');
        if (open == std::string_view::npos) {
            return std::nullopt;
        }
        const size_t arrow = message.find("]->[", open + 1);
        const size_t close = message.rfind(']');
        // Without a closing bracket after NEW, rfind stops at the "]" of the arrow itself, so
        // `close` equals `arrow` and the message is refused. The check also keeps the length below
        // from wrapping.
        if (arrow == std::string_view::npos || close == std::string_view::npos ||
            close < arrow + 4) {
            return std::nullopt;
        }
        return LogReport{LogReport::Kind::Move,
                         prefix + std::string(message.substr(open + 1, arrow - open - 1)),
                         prefix + std::string(message.substr(arrow + 4, close - arrow - 4))};
    }
    // The last match counts, so a path that itself holds this text stays whole.
    const size_t uploaded = message.rfind(kUploaded);
    if (uploaded != std::string_view::npos) {
        // At position 0 there is no space to drop, and 0 - 1 would wrap to the largest size_t and
        // take in the whole message.
        const size_t end = uploaded == 0 ? 0 : uploaded - 1;  // without the space before it
        return LogReport{LogReport::Kind::Update, singleSlashes(message.substr(0, end)), {}};
    }
    return std::nullopt;
}

}  // namespace lorvane
