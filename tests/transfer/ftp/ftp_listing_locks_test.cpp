// FTP listings of big folders with locked folders about: what stays unseen, and how often the
// lock store (a round trip through the library database's queue each) is asked.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>

#include <Poco/Net/FTPClientSession.h>
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>

#include "transfer/ftp/ftp_engine_fixture.h"

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;

class FtpListingLocksTest : public FtpEngineFixture {
  protected:
    void SetUp() override {
        FtpEngineFixture::SetUp();
        // Both callbacks raise the same counter, so the test bounds their sum. The first matches a
        // locked folder exactly; the second also says yes for a parent of one.
        engine_.setFolderLocks({[this](const std::string& relative) {
                                    ++questions_;
                                    return locked_.contains(relative);
                                },
                                [this](const std::string& relative) {
                                    ++questions_;
                                    for (const auto& folder : locked_) {
                                        // The added slash keeps the match to whole path parts:
                                        // with "/Big/folder3" locked, "/Big" matches, but
                                        // "/Big/fold" does not.
                                        if (folder == relative ||
                                            folder.starts_with(relative + "/")) {
                                            return true;
                                        }
                                    }
                                    return false;
                                }});
        fs::create_directories(root_ / "Big");
        for (int i = 0; i < 300; ++i) {
            std::ofstream(root_ / "Big" / ("file" + std::to_string(i))) << i;
        }
        for (int i = 0; i < 10; ++i) {
            fs::create_directories(root_ / "Big" / ("folder" + std::to_string(i)));
        }
        // Comes last, so the callbacks and the whole tree are in place before a client connects.
        start();
    }
    std::set<std::string> names(const std::string& folder) {
        Poco::Net::FTPClientSession session("127.0.0.1", port_);
        session.setTimeout(Poco::Timespan(60, 0));
        session.login("anonymous", "guest@");
        std::string text;
        Poco::StreamCopier::copyToString(session.beginList(folder, false), text);
        session.endList();
        session.close();
        std::set<std::string> listed;
        // Splits at each CRLF; a last piece without one is dropped. The set would merge repeated
        // names, so its size counts distinct ones.
        for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
             start = end + 2) {
            listed.insert(text.substr(start, end - start));
        }
        return listed;
    }

    std::set<std::string> locked_;  // set before the listing, read by the server's threads
    // Atomic because the server's threads raise it while the test's thread reads and resets it.
    std::atomic<int> questions_ = 0;
};

TEST_F(FtpListingLocksTest, AListingAsksOncePerFolderAtMost) {
    struct Case {
        std::set<std::string> locked;
        int mostQuestions;  // beyond what resolving the path costs
        std::size_t shown;
    };
    // The folder holds 300 files and 10 folders, so 310 names. With one folder locked, 11
    // questions allow one for "/Big" and one for each subfolder, and 309 names remain. Asking for
    // each file as well would go far past that.
    for (const Case& c : {Case{{}, 1, 310}, Case{{"/Big/folder3"}, 11, 309}}) {
        locked_ = c.locked;
        questions_ = 0;
        names("/Big/folder1");  // an empty folder: what the path and the session cost
        const int pathQuestions = questions_;
        questions_ = 0;
        const auto listed = names("/Big");
        EXPECT_EQ(listed.size(), c.shown);
        EXPECT_LE(questions_ - pathQuestions, c.mostQuestions);
        EXPECT_EQ(listed.contains("folder3"), c.locked.empty());
    }
}

}  // namespace
}  // namespace lorvane::test
