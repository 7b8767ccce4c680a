// Engine messages and the reports the FTP server reads out of them.
#include <gtest/gtest.h>

#include "transfer/ftp/log_report.h"

namespace lorvane {
namespace {

using Kind = LogReport::Kind;

// Checks how one log message, with its level and the served root, becomes a report of a deletion,
// a move or an upload, or no report at all. The single test runs a table of messages through
// reportFromLogMessage and compares the whole optional, so a wrong kind, a wrong path and an
// unexpected report each fail.
struct Case {
    int level;
    std::string message;
    std::string root;
    std::optional<LogReport> report;
};

TEST(LogReportTest, ReadsChangesOutOfNotices) {
    // Longer than common path limits, so a name cut short on the way would show up as a different
    // path.
    const std::string longName(5000, 'n');
    // Only level 5 yields reports: the same deletion at 6 or 3 gives none. Rename messages carry
    // names relative to the root, so [a.avi] becomes /docs/a.avi, with one slash even when the
    // root ends in its own. The upload marker has two spaces before the bracket; with one space
    // nothing is reported.
    const std::vector<Case> cases = {
        {5, "Deleted /docs/Movies/a.avi", "/docs", LogReport{Kind::Delete, "/docs/Movies/a.avi"}},
        {5, "Deleted /docs//Movies//a.avi", "/docs", LogReport{Kind::Delete, "/docs/Movies/a.avi"}},
        {6, "Deleted /docs/a.avi", "/docs", std::nullopt},
        {3, "Deleted /docs/a.avi", "/docs", std::nullopt},
        {5, "File successfully renamed or moved: [a.avi]->[b.avi]", "/docs",
         LogReport{Kind::Move, "/docs/a.avi", "/docs/b.avi"}},
        {5, "File successfully renamed or moved: [a.avi]->[Movies/b.avi]", "/docs/",
         LogReport{Kind::Move, "/docs/a.avi", "/docs/Movies/b.avi"}},
        // Names holding "]" keep it: the new name runs to the last "]".
        {5, "File successfully renamed or moved: [x].avi]->[[y] z].avi]", "/docs",
         LogReport{Kind::Move, "/docs/x].avi", "/docs/[y] z].avi"}},
        {5, "File successfully renamed or moved: a.avi -> b.avi", "/docs", std::nullopt},
        {5, "File successfully renamed or moved: [a.avi]->[b.avi", "/docs", std::nullopt},
        {5, "File successfully renamed or moved: [a.avi] [b.avi]", "/docs", std::nullopt},
        {5, "/docs//a b.mp3 uploaded  (5 bytes, 1.00KB/sec)", "/docs",
         LogReport{Kind::Update, "/docs/a b.mp3"}},
        // The last marker counts: a name may contain the marker itself.
        {5, "/docs/x uploaded  (y.mp3 uploaded  (5 bytes, 1.00KB/sec)", "/docs",
         LogReport{Kind::Update, "/docs/x uploaded  (y.mp3"}},
        {5, "/docs/" + longName + " uploaded  (5 bytes, 1.00KB/sec)", "/docs",
         LogReport{Kind::Update, "/docs/" + longName}},
        {5, "Deleted /docs/" + longName, "/docs", LogReport{Kind::Delete, "/docs/" + longName}},
        {5, "File successfully renamed or moved: [" + longName + "]->[b]", "/docs",
         LogReport{Kind::Move, "/docs/" + longName, "/docs/b"}},
        {5, "/docs/a uploaded (5 bytes)", "/docs", std::nullopt},
        {5, "Connection from 127.0.0.1", "/docs", std::nullopt},
        {6, "/docs/a uploaded  (5 bytes, 1.00KB/sec)", "/docs", std::nullopt},
    };
    for (const auto& test : cases) {
        // The message is cut to 80 characters to keep a failure on the 5000-letter names readable.
        EXPECT_EQ(reportFromLogMessage(test.level, test.message, test.root), test.report)
            << test.level << " " << test.message.substr(0, 80);
    }
}

}  // namespace
}  // namespace lorvane
