// The subtitle reader over real files made by FFmpeg's command line, driven by a clock the test
// chooses: every take names the time it asks about.
#include "subtitles/subtitle_reader.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "engine/subtitle_render.h"
#include "support/eventually.h"
#include "support/subtitle_files.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using test::Cue;
using test::srtText;

constexpr int64_t kMillisecond = 1'000'000;  // ns

std::string assTime(int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%02lld",
                  static_cast<long long>(ms / 3'600'000), static_cast<long long>(ms / 60'000 % 60),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000 / 10));
    return text;
}

std::string assText(const std::vector<Cue>& cues) {
    std::string text =
        "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
        "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
        "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
        "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
        "Style: Default,Arial,16,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100,100,0,"
        "0,1,1,0,2,10,10,10,0\n\n"
        "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
        "Text\n";
    for (const auto& cue : cues) {
        text += "Dialogue: 0," + assTime(cue.start) + "," + assTime(cue.end) + ",Default,,0,0,0,," +
                cue.text + "\n";
    }
    return text;
}

// Counts what the reader asks of its output: only hiding, since the clock tick shows the texts.
class CountingRender : public SubtitleRender {
  public:
    void setText(const std::string&) override { ++texts; }
    void show() override { ++shows; }
    void hide() override { ++hides; }
    std::atomic<int> texts = 0;
    std::atomic<int> shows = 0;
    std::atomic<int> hides = 0;
};

int threadCount() {
    return static_cast<int>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// Where the tracks come from: muxed into the movie (MP4 with mov_text, or Matroska with SRT,
// which keeps two cues with one start) or a side file beside it.
enum class Source { Mp4, Matroska, SideSrt, SideAss };

std::string sourceName(Source source) {
    switch (source) {
        case Source::Mp4:
            return "Mp4";
        case Source::Matroska:
            return "Matroska";
        case Source::SideSrt:
            return "SideSrt";
        case Source::SideAss:
            return "SideAss";
    }
    return {};
}

class SubtitleReaderTest : public testing::Test {
  protected:
    // A five-second Movie.mp4 (or .mkv) with `cues` in it as a track in English, or beside it.
    fs::path movie(const std::vector<Cue>& cues, Source source) {
        folder_ = test::scratchFolder("movie");
        const fs::path work = test::scratchFolder("work");
        const bool embedded = source == Source::Mp4 || source == Source::Matroska;
        const fs::path path = folder_ / (source == Source::Matroska ? "Movie.mkv" : "Movie.mp4");
        std::string command =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
            "testsrc2=size=64x48:rate=10:duration=5 ";
        if (embedded) {
            std::ofstream(work / "cues.srt") << srtText(cues);
            command += "-i '" + (work / "cues.srt").string() + "' -map 0 -map 1 -c:s " +
                       (source == Source::Mp4 ? "mov_text" : "srt") +
                       " -metadata:s:s:0 language=eng ";
        }
        command += "-c:v libx264 -preset ultrafast -g 5 '" + path.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        if (source == Source::SideSrt) {
            std::ofstream(folder_ / "Movie.srt") << srtText(cues);
        } else if (source == Source::SideAss) {
            std::ofstream(folder_ / "Movie.ass") << assText(cues);
        }
        return path;
    }

    std::shared_ptr<SubtitleReader> create(const fs::path& path) {
        auto reader = SubtitleReader::create(path.string(), output_);
        EXPECT_TRUE(reader) << path;
        return reader;
    }

    std::shared_ptr<CountingRender> output_ = std::make_shared<CountingRender>();
    fs::path folder_;
};

struct Taken {
    int64_t hide = 0;
    std::string text;
};

// Asks at `now` until an entry comes (the workers decode ahead on their own time).
Taken takeAt(SubtitleReader& reader, int64_t nowMs) {
    Taken taken;
    EXPECT_TRUE(test::eventually([&] {
        return reader.take(nowMs * kMillisecond, taken.hide, taken.text);
    })) << "nothing taken at "
        << nowMs << " ms";
    return taken;
}

TEST_F(SubtitleReaderTest, ListsEmbeddedTracksThenSideFilesAndSelects) {
    const auto path = movie({{1000, 2000, "One"}}, Source::Mp4);
    std::ofstream(folder_ / "Movie.srt") << srtText({{1000, 2000, "Side"}});
    std::ofstream(folder_ / "Movie.ass") << assText({{1000, 2000, "Styled"}});
    const auto reader = create(path);
    ASSERT_TRUE(reader);
    const auto names = reader->subtitleStreams();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "eng");
    EXPECT_EQ((std::set<std::string>{names[1], names[2]}),
              (std::set<std::string>{"Movie.srt", "Movie.ass"}));

    EXPECT_EQ(reader->currentSubtitleStream(), -1);
    reader->setCurrentSubtitleStream(2, 0.0);
    EXPECT_EQ(reader->currentSubtitleStream(), 2);
    reader->setCurrentSubtitleStream(3, 0.0);  // outside the list: none
    EXPECT_EQ(reader->currentSubtitleStream(), -1);
    reader->setCurrentSubtitleStream(0, 0.0);
    EXPECT_EQ(reader->currentSubtitleStream(), 0);
    reader->setCurrentSubtitleStream(-1, 0.0);
    EXPECT_EQ(reader->currentSubtitleStream(), -1);
    // A running reader keeps its stream.
    reader->start();
    reader->setCurrentSubtitleStream(1, 0.0);
    EXPECT_EQ(reader->currentSubtitleStream(), -1);
    reader->stop();
    reader->setCurrentSubtitleStream(1, 0.0);
    EXPECT_EQ(reader->currentSubtitleStream(), 1);
    EXPECT_EQ(output_->texts, 0);
}

class SubtitleReaderSourceTest : public SubtitleReaderTest,
                                 public testing::WithParamInterface<Source> {};

// Stop, start and seek, over each kind of track, with a clock the test moves by hand.
TEST_P(SubtitleReaderSourceTest, TakesEachCueInItsIntervalAcrossStopStartAndSeek) {
    const auto reader = create(movie({{1000, 2000, "One"}, {3000, 4000, "Two"}}, GetParam()));
    ASSERT_TRUE(reader);
    reader->setCurrentSubtitleStream(0, 0.0);
    reader->start();
    int64_t hide = 0;
    std::string text;
    EXPECT_FALSE(reader->take(999 * kMillisecond, hide, text));  // not due yet
    auto taken = takeAt(*reader, 1500);
    EXPECT_EQ(taken.text, "One\n");
    EXPECT_EQ(taken.hide, 2000 * kMillisecond);

    // A stop while "Two" waits in the slot withdraws it; the next start offers it again.
    ASSERT_TRUE(test::eventually([&] { return !reader->take(2500 * kMillisecond, hide, text); }));
    reader->stop();
    EXPECT_FALSE(reader->take(3500 * kMillisecond, hide, text));
    reader->start();
    taken = takeAt(*reader, 3500);
    EXPECT_EQ(taken.text, "Two\n");
    EXPECT_EQ(taken.hide, 4000 * kMillisecond);

    // Back to the start while running; a negative fraction is the start.
    const int hidesBefore = output_->hides;
    testing::internal::CaptureStderr();
    reader->seek(-0.5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_GT(output_->hides, hidesBefore);
    taken = takeAt(*reader, 1500);
    EXPECT_EQ(taken.text, "One\n");

    // To 3 s of 5: what is taken at 3.5 s is "Two" ("One" has expired by then).
    reader->seek(0.6);
    taken = takeAt(*reader, 3500);
    EXPECT_EQ(taken.text, "Two\n");

    // Seeking while stopped leaves the reader stopped.
    reader->stop();
    reader->seek(0.0);
    EXPECT_FALSE(reader->take(1500 * kMillisecond, hide, text));
    reader->start();
    EXPECT_EQ(takeAt(*reader, 1500).text, "One\n");
    reader->stop();
    // The tick shows the texts; the reader never sets them on the output itself.
    EXPECT_EQ(output_->texts, 0);
    EXPECT_EQ(output_->shows, 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, SubtitleReaderSourceTest,
                         testing::Values(Source::Mp4, Source::SideSrt, Source::SideAss),
                         [](const auto& info) { return sourceName(info.param); });

TEST_F(SubtitleReaderTest, TwoCuesWithOneStartAreBothShownInTurn) {
    const auto reader =
        create(movie({{1000, 2000, "First"}, {1000, 1500, "Same start"}, {3000, 4000, "Third"}},
                     Source::Matroska));
    ASSERT_TRUE(reader);
    reader->setCurrentSubtitleStream(0, 0.0);
    reader->start();
    auto taken = takeAt(*reader, 1200);
    EXPECT_EQ(taken.text, "First\n");
    EXPECT_EQ(taken.hide, 2000 * kMillisecond);
    // The second waited for the first to be taken instead of replacing it.
    taken = takeAt(*reader, 1200);
    EXPECT_EQ(taken.text, "Same start\n");
    EXPECT_EQ(taken.hide, 1500 * kMillisecond);
    EXPECT_EQ(takeAt(*reader, 3000).text, "Third\n");
}

TEST_F(SubtitleReaderTest, WithoutACurrentStreamNothingRuns) {
    const auto reader = create(movie({{1000, 2000, "One"}}, Source::Mp4));
    ASSERT_TRUE(reader);
    const int threads = threadCount();
    reader->start();
    // No worker started, so the file is not read at all.
    EXPECT_EQ(threadCount(), threads);
    reader->seek(0.5);
    EXPECT_EQ(threadCount(), threads);
    int64_t hide = 0;
    std::string text;
    for (const int64_t now : {0, 1500, 5000}) {
        EXPECT_FALSE(reader->take(now * kMillisecond, hide, text));
    }
    reader->stop();
    // Choosing a stream after all works as ever.
    reader->setCurrentSubtitleStream(0, 0.0);
    reader->start();
    EXPECT_EQ(takeAt(*reader, 1500).text, "One\n");
}

// A side file that cannot be read takes every track away on this path, the embedded one too.
TEST_F(SubtitleReaderTest, ASideFileThatCannotBeReadMeansNoReader) {
    struct Case {
        std::string name;
        std::string content;
        bool unreadable;
    };
    const std::vector<Case> cases = {
        {"empty", "", false},
        {"not subtitles", "A shopping list, not subtitles.\nMilk\nBread\n", false},
        {"no permission", srtText({{1000, 2000, "Side"}}), true},
    };
    for (const auto& c : cases) {
        if (c.unreadable && geteuid() == 0) {
            continue;  // root reads it anyway
        }
        const auto path = movie({{1000, 2000, "One"}}, Source::Mp4);
        std::ofstream(folder_ / "Movie.srt") << srtText({{1000, 2000, "Good"}});
        const fs::path bad = folder_ / "Movie.en.srt";
        std::ofstream(bad) << c.content;
        if (c.unreadable) {
            fs::permissions(bad, fs::perms::none);
        }
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SubtitleReader::create(path.string(), output_)) << c.name;
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("unable to open " + bad.string()), std::string::npos) << errors;
        fs::permissions(bad, fs::perms::owner_all);
    }
    // And a file that is not there at all.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SubtitleReader::create((folder_ / "Missing.mp4").string(), output_));
    testing::internal::GetCapturedStderr();
}

class SubtitleReaderStressTest : public SubtitleReaderTest,
                                 public testing::WithParamInterface<Source> {};

// 200 cues 20 ms apart, 15 ms each, against a clock ticking on its own thread while the reader
// is sought and restarted under it: whatever is taken is shown inside its own interval.
TEST_P(SubtitleReaderStressTest, EveryTakenTextBelongsToItsInterval) {
    std::vector<Cue> cues;
    for (int i = 0; i < 200; ++i) {
        cues.push_back({1000 + i * 20, 1000 + i * 20 + 15, "Cue " + std::to_string(i)});
    }
    const auto reader = create(movie(cues, GetParam()));
    ASSERT_TRUE(reader);
    reader->setCurrentSubtitleStream(0, 0.0);
    reader->start();

    std::atomic<int> taken = 0;
    std::atomic<bool> done = false;
    std::mutex failuresLock;
    std::vector<std::string> failures;
    // The tick follows the steady clock, as a player's would; it checks each entry it takes.
    std::thread ticker([&] {
        const auto begin = std::chrono::steady_clock::now();
        for (;;) {
            const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now() - begin)
                                    .count();
            if (now > 5'200 * kMillisecond) {
                break;
            }
            int64_t hide = 0;
            std::string text;
            if (reader->take(now, hide, text)) {
                ++taken;
                int index = -1;
                std::sscanf(text.c_str(), "Cue %d", &index);
                const bool inside =
                    index >= 0 && index < 200 && cues[index].start * kMillisecond <= now &&
                    now <= cues[index].end * kMillisecond &&
                    hide == cues[index].end * kMillisecond && text == cues[index].text + "\n";
                if (!inside) {
                    std::lock_guard guard(failuresLock);
                    failures.push_back("'" + text + "' at " + std::to_string(now) + " ns");
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));  // the tick period
        }
        done = true;
    });
    // Meanwhile: seek back and forth and restart, as a user scrubbing would.
    for (const double fraction : {0.1, 0.5, 0.3, 0.35}) {
        const int before = taken;
        test::eventually([&] { return done || taken > before; });
        reader->seek(fraction);
        reader->stop();
        reader->start();
    }
    ticker.join();
    reader->stop();
    EXPECT_TRUE(failures.empty()) << failures.size() << " out of their interval, first "
                                  << (failures.empty() ? "" : failures.front());
    EXPECT_GT(taken, 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, SubtitleReaderStressTest,
                         testing::Values(Source::Mp4, Source::SideSrt),
                         [](const auto& info) { return sourceName(info.param); });

}  // namespace
}  // namespace lorvane
