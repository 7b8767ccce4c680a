// FFmpeg's reading beside the system player, on real files.
#include "backends/container_details.h"

#include <gtest/gtest.h>

#include "generated_media.h"
#include "subtitles/null_subtitle_render.h"
#include "subtitles/subtitle_reader.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

// `file` is a function rather than a path, so a clip is generated or looked up when its case runs
// and not while the suite's values are being set up.
struct ReaderCase {
    const char* name;
    std::string (*file)();
    bool video;
    bool reader;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const ReaderCase& entry, std::ostream* out) {
    *out << entry.name;
}

class SubtitleReaderChoiceTest : public testing::TestWithParam<ReaderCase> {};

// The reader opens the file once more: only a movie with subtitles to read gets one.
TEST_P(SubtitleReaderChoiceTest, AReaderOnlyWhereThereAreSubtitles) {
    const ReaderCase& entry = GetParam();
    const auto opened = ContainerDetails::open(entry.file(), entry.video,
                                               std::make_shared<NullSubtitleRender>(), {});
    ASSERT_TRUE(opened.context);
    // Fatal, because the check below dereferences `subtitles`, which is null where a reader was
    // expected and none was made.
    ASSERT_EQ(static_cast<bool>(opened.subtitles), entry.reader);
    if (entry.reader) {
        EXPECT_FALSE(opened.subtitles->subtitleStreams().empty());
    }
}

// "Embedded" and "SoundOnly" open the same file and differ only in `video`, which shows that the
// flag alone can rule the reader out.
INSTANTIATE_TEST_SUITE_P(
    Files, SubtitleReaderChoiceTest,
    testing::Values(
        ReaderCase{"MovieWithout", [] { return test::h264AacMp4("clip4.mp4", 4); }, true, false},
        ReaderCase{"Embedded", [] { return test::mediaPath("languages.mkv"); }, true, true},
        ReaderCase{"SideFile", [] { return test::mediaPath("subtitle_pause.mp4"); }, true, true},
        ReaderCase{"SoundOnly", [] { return test::mediaPath("languages.mkv"); }, false, false}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lorvane
