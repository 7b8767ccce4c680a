#include "support/test_media.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

namespace lorvane::test {

namespace {

// As in the application, FFmpeg itself prints only what is fatal; the engine's own lines are
// what the tests look at.
const bool quietFFmpeg = [] {
    av_log_set_level(AV_LOG_PANIC);
    return true;
}();

}  // namespace

std::string mediaPath(const std::string& name) {
    return std::string(LORVANE_TEST_MEDIA_DIR) + "/" + name;
}

std::filesystem::path scratchFolder(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string testName = info ? std::string(info->test_suite_name()) + "." + info->name() : "x";
    for (char& c : testName) {
        if (c == '/') {
            c = '_';
        }
    }
    auto folder = std::filesystem::path(LORVANE_TEST_MEDIA_DIR) / "scratch" / testName / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace lorvane::test
