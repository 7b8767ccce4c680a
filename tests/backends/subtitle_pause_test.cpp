// A pause in the middle of the dialogue, on both back ends, with what the subtitle output is given
// written down against the picture on screen: no line is lost, none is shown outside its
// interval, and the line on screen at the pause is hidden at its own end.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "backends/av_media_player.h"
#include "backends/media_player.h"
#include "backends/player_outputs.h"
#include "engine/media_controller.h"
#include "output/audio_graph.h"
#include "output/null_audio_sink.h"
#include "output/null_video_render.h"
#include "subtitles/subtitle_log.h"
#include "support/qt_arguments.h"
#include "support/qt_events.h"
#include "support/test_media.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::processEventsUntil;

constexpr int64_t kMillisecond = 1'000'000;  // ns

// A word of each line of tests/fixtures/media/subtitle_pause.sh, in order.
const std::vector<std::string> kLines = {
    "last night",   "Chloé",          "never listens", "later",      "Sit down",
    "want to know", "From the start", "door slams",    "café owner", "Zoë",
};
// The line on screen when the test pauses; the next one then waits to be taken.
constexpr std::size_t kPausedLine = 4;

struct Interval {
    int64_t start;  // ns
    int64_t end;
};

// The lines of the first subtitle track of `path` as the file holds them, on its own time line
// (Matroska moves everything by the sound's encoder delay).
std::vector<Interval> lineIntervals(const fs::path& path) {
    std::vector<Interval> lines;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return lines;
    }
    avformat_find_stream_info(context, nullptr);
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    AVPacket* packet = av_packet_alloc();
    while (index >= 0 && av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == index) {
            const AVRational base = context->streams[index]->time_base;
            const AVRational nanoseconds = {1, 1'000'000'000};
            const int64_t start = av_rescale_q(packet->pts, base, nanoseconds);
            lines.push_back({start, start + av_rescale_q(packet->duration, base, nanoseconds)});
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    return lines;
}

enum class Backend { Engine, System };
enum class Track { SideFile, EmbeddedSrt, EmbeddedAss };
// Space (or MPRIS) pauses; the subtitle list pauses too, and the same track may be chosen in it.
enum class Pause { Plain, ListChoosingTheSameTrack };

struct Case {
    Backend backend;
    Track track;
    Pause pause;
};

std::string caseName(const Case& c) {
    std::string name = c.backend == Backend::Engine ? "Engine" : "System";
    name += c.track == Track::SideFile      ? "SideFile"
            : c.track == Track::EmbeddedSrt ? "EmbeddedSrt"
                                            : "EmbeddedAss";
    name += c.pause == Pause::Plain ? "Pause" : "ListChoosingTheSameTrack";
    return name;
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << caseName(c);
}

// Headless outputs whose subtitles go to a log stamped with the picture on screen.
class LoggingOutputs : public PlayerOutputs {
  public:
    explicit LoggingOutputs(std::function<int64_t()> pictureClock)
        : log(std::make_shared<SubtitleLog>(nullptr, std::move(pictureClock))) {}
    std::shared_ptr<AudioRender> createAudioRender() override { return audio; }
    std::shared_ptr<VideoRender> createVideoRender() override {
        return std::make_shared<NullVideoRender>();
    }
    std::shared_ptr<SubtitleRender> createSubtitleRender() override { return log; }
    bool isSoundHeard() override { return false; }

    const std::shared_ptr<SubtitleLog> log;
    std::shared_ptr<AudioGraph> audio =
        std::make_shared<AudioGraph>(std::make_unique<NullAudioSink>());
};

class StateDelegate : public MediaPlayerDelegate {
  public:
    void mediaPlayerFileLoaded() override { ++loaded; }
    void mediaPlayerLoadingFailed() override { ++failed; }
    void mediaPlayerStateChanged(int state) override { states.push_back(state); }
    void mediaPlayerSetPositionFeedback(double) override {}
    void mediaPlayerPositionChanged(double, bool) override {}

    int loaded = 0;
    int failed = 0;
    std::vector<int> states;
};

class SubtitlePauseTest : public testing::TestWithParam<Case> {
  protected:
    static void SetUpTestSuite() {
        static test::QtArguments arguments;
        static QCoreApplication application(arguments.argc, arguments.argv);
    }
    void TearDown() override {
        if (player_) {
            player_->setDelegate(nullptr);
        }
        player_.reset();
    }

    // The movie in a folder of its own, with the side file beside it where the case has one;
    // `lines` gets the intervals of the track that is chosen.
    fs::path prepare(Track track, std::vector<Interval>& lines) {
        const fs::path folder = test::scratchFolder("subtitle-pause");
        if (track == Track::SideFile) {
            fs::copy_file(test::mediaPath("subtitle_pause.mp4"), folder / "Movie.mp4");
            fs::copy_file(test::mediaPath("subtitle_pause.srt"), folder / "Movie.srt");
            lines = lineIntervals(folder / "Movie.srt");
            return folder / "Movie.mp4";
        }
        const std::string name =
            track == Track::EmbeddedSrt ? "subtitle_pause_srt.mkv" : "subtitle_pause_ass.mkv";
        fs::copy_file(test::mediaPath(name), folder / "Movie.mkv");
        lines = lineIntervals(folder / "Movie.mkv");
        return folder / "Movie.mkv";
    }

    void open(Backend backend, const fs::path& movie) {
        if (backend == Backend::Engine) {
            auto player = MediaPlayer::create(outputs_);
            player->setEngineObserver([this](MediaController* engine) { engine_ = engine; });
            player_ = player;
        } else {
            auto player = AVMediaPlayer::create(outputs_);
            systemClock_ = player->pictureClock();
            player_ = player;
        }
        player_->setDelegate(&delegate_);
        auto file = std::make_shared<MediaFile>();
        file->filename = movie.string();
        file->mediaType = MediaTypeVideo;
        player_->openMediaFile(file);
        ASSERT_TRUE(processEventsUntil([&] { return delegate_.loaded + delegate_.failed > 0; }));
        ASSERT_EQ(delegate_.loaded, 1);
    }

    int64_t pictureOnScreen() const {
        if (const MediaController* engine = engine_) {
            return engine->presentedPictureNanoseconds();
        }
        return systemClock_ ? systemClock_->load() : 0;
    }

    bool shows(const std::string& word) {
        for (const auto& row : outputs_->log->rows()) {
            if (row.shown && row.text.find(word) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    bool stateReached(int state) const {
        return std::find(delegate_.states.begin(), delegate_.states.end(), state) !=
               delegate_.states.end();
    }

    std::atomic<const MediaController*> engine_ = nullptr;
    std::shared_ptr<const AVMediaPlayer::PictureClock> systemClock_;
    std::shared_ptr<LoggingOutputs> outputs_ =
        std::make_shared<LoggingOutputs>([this] { return pictureOnScreen(); });
    StateDelegate delegate_;
    std::shared_ptr<MediaPlayerProtocol> player_;
};

// The line a shown text belongs to, or kLines.size().
std::size_t lineOf(const std::string& text) {
    for (std::size_t i = 0; i < kLines.size(); ++i) {
        if (text.find(kLines[i]) != std::string::npos) {
            return i;
        }
    }
    return kLines.size();
}

TEST_P(SubtitlePauseTest, EveryLineIsShownInsideItsIntervalAcrossAPause) {
    const Case c = GetParam();
    std::vector<Interval> lines;
    const fs::path movie = prepare(c.track, lines);
    ASSERT_EQ(lines.size(), kLines.size());
    open(c.backend, movie);
    player_->setCurrentSubtitleStream(0);
    player_->play();

    ASSERT_TRUE(processEventsUntil([&] { return shows(kLines[kPausedLine]); }));
    player_->pause();
    ASSERT_TRUE(processEventsUntil([&] { return stateReached(1); }));
    const std::size_t rowsAtPause = outputs_->log->rows().size();
    if (c.pause == Pause::ListChoosingTheSameTrack) {
        player_->setCurrentSubtitleStream(0);
    }
    // Paused for 1.5 s by the steady clock, with the event loop running meanwhile.
    const auto resumeAt = std::chrono::steady_clock::now() + 1500ms;
    processEventsUntil([&] { return std::chrono::steady_clock::now() >= resumeAt; });
    EXPECT_EQ(player_->currentSubtitleStream(), 0);
    const auto rowsBeforePlay = outputs_->log->rows();
    player_->play();
    ASSERT_TRUE(processEventsUntil([&] { return stateReached(2); }));
    const auto rows = outputs_->log->rows();
    player_->setDelegate(nullptr);
    player_.reset();  // the engine's last report has been given

    // The system player's tick reads the pipeline's clock, so the picture on screen may lie one
    // picture (40 ms) either side; the engine shows and hides with the picture itself.
    const int64_t slack = c.backend == Backend::System ? 40 * kMillisecond : 0;
    for (std::size_t i = rowsAtPause; i < rowsBeforePlay.size(); ++i) {
        EXPECT_FALSE(rowsBeforePlay[i].shown) << "shown while paused: " << rowsBeforePlay[i].text;
    }
    std::vector<bool> seen(kLines.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].shown) {
            continue;
        }
        const std::size_t line = lineOf(rows[i].text);
        ASSERT_LT(line, kLines.size()) << rows[i].text;
        seen[line] = true;
        const double ms = static_cast<double>(rows[i].picture) / kMillisecond;
        EXPECT_GE(rows[i].picture, lines[line].start - slack) << kLines[line] << " at " << ms;
        EXPECT_LE(rows[i].picture, lines[line].end + slack) << kLines[line] << " at " << ms;
        // The next row hides it (another line never replaces it: the lines leave gaps). Only the
        // line's last showing must last to its end: choosing a track hides what is on screen.
        if (i + 1 == rows.size() || rows[i + 1].shown) {
            ADD_FAILURE() << kLines[line] << " was never hidden";
            continue;
        }
        const bool shownAgain = std::any_of(rows.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                            rows.end(), [&](const SubtitleLog::Row& later) {
                                                return later.shown && lineOf(later.text) == line;
                                            });
        if (!shownAgain) {
            EXPECT_GE(rows[i + 1].picture, lines[line].end - slack)
                << kLines[line] << " hidden early, at " << rows[i + 1].picture / kMillisecond;
        }
    }
    for (std::size_t line = 0; line < kLines.size(); ++line) {
        EXPECT_TRUE(seen[line]) << kLines[line] << " was never shown";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, SubtitlePauseTest,
    testing::Values(Case{Backend::Engine, Track::SideFile, Pause::Plain},
                    Case{Backend::Engine, Track::SideFile, Pause::ListChoosingTheSameTrack},
                    Case{Backend::Engine, Track::EmbeddedSrt, Pause::Plain},
                    Case{Backend::Engine, Track::EmbeddedAss, Pause::ListChoosingTheSameTrack},
                    Case{Backend::System, Track::SideFile, Pause::Plain},
                    Case{Backend::System, Track::SideFile, Pause::ListChoosingTheSameTrack},
                    Case{Backend::System, Track::EmbeddedSrt, Pause::Plain}),
    [](const testing::TestParamInfo<Case>& info) { return caseName(info.param); });

}  // namespace
}  // namespace lorvane
