// The system player with real GStreamer pipelines and headless outputs; its messages arrive
// through a real Qt event loop.
#include "backends/av_media_player.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>

#include "backends/media_player.h"
#include "backends/player_outputs.h"
#include "engine/video_render.h"
#include "generated_media.h"
#include "output/audio_graph.h"
#include "output/null_audio_sink.h"
#include "subtitles/null_subtitle_render.h"
#include "support/eventually.h"
#include "support/gui_watchdog.h"
#include "support/qt_arguments.h"
#include "support/qt_events.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

using test::generatedMedia;
using test::processEventsUntil;

// Keeps the first picture drawn, as the visible samples of each plane, and counts presents.
class CapturingVideoRender : public VideoRender {
  public:
    void draw(const uint8_t* luma, const uint8_t* blue, const uint8_t* red, uint32_t width,
              uint32_t height, uint32_t stride) override {
        std::lock_guard guard(lock_);
        if (!luma || captured_) {
            return;
        }
        captured_ = true;
        this->width = width;
        this->height = height;
        const uint32_t chromaWidth = (width + 1) / 2;
        // Rows as the render contract gives them: chroma rows are half the luma stride.
        const std::array<const uint8_t*, 3> planes = {luma, blue, red};
        for (std::size_t i = 0; i < 3; ++i) {
            const uint32_t columns = i == 0 ? width : chromaWidth;
            const uint32_t rows = i == 0 ? height : height / 2;
            const uint32_t rowBytes = i == 0 ? stride : stride / 2;
            for (uint32_t row = 0; row < rows; ++row) {
                const uint8_t* start = planes[i] + static_cast<std::size_t>(row) * rowBytes;
                picture[i].insert(picture[i].end(), start, start + columns);
            }
        }
    }
    void present() override {
        std::lock_guard guard(lock_);
        ++presents_;
    }
    int presents() {
        std::lock_guard guard(lock_);
        return presents_;
    }
    bool captured() {
        std::lock_guard guard(lock_);
        return captured_;
    }

    uint32_t width = 0;
    uint32_t height = 0;
    std::array<std::vector<uint8_t>, 3> picture;

  private:
    std::mutex lock_;
    bool captured_ = false;
    int presents_ = 0;
};

// A render whose drawing can be held, as a stalled GPU upload holds it: the streaming thread that
// carries the picture stays in draw() until released.
class StallingVideoRender : public CapturingVideoRender {
  public:
    void draw(const uint8_t* luma, const uint8_t* blue, const uint8_t* red, uint32_t width,
              uint32_t height, uint32_t stride) override {
        {
            std::unique_lock guard(lock_);
            if (luma && holding_) {
                ++stalled_;
                signal_.wait(guard, [&] { return !holding_; });
            }
        }
        CapturingVideoRender::draw(luma, blue, red, width, height, stride);
    }
    void hold() {
        std::lock_guard guard(lock_);
        holding_ = true;
    }
    void release() {
        {
            std::lock_guard guard(lock_);
            holding_ = false;
        }
        signal_.notify_all();
    }
    // Waits until released or, should nobody release it, a generous while.
    void releaseAtTheLatestAfter(std::chrono::seconds limit) {
        std::unique_lock guard(lock_);
        signal_.wait_for(guard, limit, [&] { return !holding_; });
        holding_ = false;
        signal_.notify_all();
    }
    bool stalled() {
        std::lock_guard guard(lock_);
        return stalled_ > 0 && holding_;
    }

  private:
    std::mutex lock_;
    std::condition_variable signal_;
    bool holding_ = false;
    int stalled_ = 0;
};

class TestOutputs : public PlayerOutputs {
  public:
    std::shared_ptr<AudioRender> createAudioRender() override { return audio; }
    std::shared_ptr<VideoRender> createVideoRender() override { return video; }
    std::shared_ptr<SubtitleRender> createSubtitleRender() override {
        return std::make_shared<NullSubtitleRender>();
    }
    bool isSoundHeard() override { return false; }

    std::shared_ptr<AudioGraph> audio =
        std::make_shared<AudioGraph>(std::make_unique<NullAudioSink>());
    std::shared_ptr<CapturingVideoRender> video = std::make_shared<CapturingVideoRender>();
};

class RecordingDelegate : public MediaPlayerDelegate {
  public:
    void mediaPlayerFileLoaded() override { ++loaded; }
    void mediaPlayerLoadingFailed() override { ++failed; }
    void mediaPlayerStateChanged(int state) override { states.push_back(state); }
    void mediaPlayerSetPositionFeedback(double position) override { feedback.push_back(position); }
    void mediaPlayerPositionChanged(double position, bool) override {
        positions.push_back(position);
    }

    int loaded = 0;
    int failed = 0;
    std::vector<int> states;
    std::vector<double> feedback;
    std::vector<double> positions;
};

std::shared_ptr<MediaFile> record(const std::string& path, int32_t type) {
    auto file = std::make_shared<MediaFile>();
    file->filename = path;
    file->mediaType = type;
    return file;
}

// Runs the event loop for a while, to see that nothing more arrives.
void settle(int milliseconds) {
    bool over = false;
    QTimer::singleShot(milliseconds, [&] { over = true; });
    processEventsUntil([&] { return over; });
}

class AVMediaPlayerTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        static test::QtArguments arguments;
        static QCoreApplication application(arguments.argc, arguments.argv);
    }
    void open(const std::string& path, int32_t type = MediaTypeVideo) {
        player = AVMediaPlayer::create(outputs);
        player->setDelegate(&delegate);
        player->openMediaFile(record(path, type));
        ASSERT_TRUE(processEventsUntil([&] { return delegate.loaded + delegate.failed > 0; }));
    }

    bool finished() const {
        return std::find(delegate.states.begin(), delegate.states.end(), 2) !=
               delegate.states.end();
    }

    std::shared_ptr<TestOutputs> outputs = std::make_shared<TestOutputs>();
    RecordingDelegate delegate;
    std::shared_ptr<AVMediaPlayer> player;
};

TEST_F(AVMediaPlayerTest, LoadsReadyWithTheFirstPictureShown) {
    open(test::h264AacMp4("clip4.mp4", 4));
    EXPECT_EQ(delegate.loaded, 1);
    EXPECT_EQ(delegate.failed, 0);
    EXPECT_NEAR(player->duration(), 4.0, 0.1);
    // The preroll picture is on screen before anything plays.
    EXPECT_TRUE(outputs->video->captured());
    EXPECT_EQ(outputs->video->width, 320u);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->position(), 0.0);
}

TEST_F(AVMediaPlayerTest, ABrokenFileFailsToLoad) {
    const fs::path broken = fs::path(test::mediaPath("system-player")) / "broken.mp4";
    fs::create_directories(broken.parent_path());
    std::ofstream(broken) << std::string(4096, 'x');
    open(broken.string());
    EXPECT_EQ(delegate.failed, 1);
    EXPECT_EQ(delegate.loaded, 0);
    settle(300);
    EXPECT_EQ(delegate.failed, 1);
}

TEST_F(AVMediaPlayerTest, AMissingFileFailsToLoad) {
    open(test::mediaPath("system-player/no such file.mp4"));
    EXPECT_EQ(delegate.failed, 1);
}

TEST_F(AVMediaPlayerTest, TheEndGivesExactlyOneFinishedStateAndTicksStop) {
    open(test::h264AacMp4("clip2.mp4", 2));
    ASSERT_EQ(delegate.loaded, 1);
    player->play();
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(processEventsUntil([&] { return finished(); }));
    const auto ticks = delegate.positions.size();
    settle(500);
    EXPECT_EQ(delegate.states, (std::vector<int>{0, 2}));
    EXPECT_EQ(delegate.positions.size(), ticks);
    EXPECT_GT(ticks, 10u);  // the 30 Hz tick ran while it played
    EXPECT_EQ(delegate.positions.back(), 1.0);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(AVMediaPlayerTest, GoesAwayWhilePlayingAndSeeking) {
    open(test::h264AacMp4("clip4.mp4", 4));
    player->play();
    ASSERT_TRUE(processEventsUntil([&] { return delegate.positions.size() > 3; }));
    player->setPosition(0.5);
    player->setPosition(0.9);
    player.reset();
    // What the pipeline posted on its way out finds nobody.
    const auto messages = delegate.states.size() + delegate.feedback.size();
    settle(300);
    EXPECT_EQ(delegate.states.size() + delegate.feedback.size(), messages);
}

// Stream seconds played per second of the system player's own clock, measured over one second of
// the stream from where it is now.
double playingPace(AVMediaPlayer& player) {
    const auto stream = [&] { return player.position() * player.duration(); };
    const double from = stream();
    const auto start = std::chrono::steady_clock::now();
    double to = from;
    EXPECT_TRUE(processEventsUntil([&] { return (to = stream()) >= from + 1.0; }));
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    return (to - from) / wall.count();
}

// The speed is the rate of the system player's seeks: set while playing, and kept by the seeks
// that follow it.
TEST_F(AVMediaPlayerTest, TheSpeedIsKeptAcrossSeeks) {
    open(test::h264AacMp4("clip8.mp4", 8));
    player->play();
    player->setParameters(PlaybackParameters{.speed = 2.0});
    ASSERT_TRUE(processEventsUntil([&] { return delegate.feedback.size() == 1; }));
    EXPECT_NEAR(playingPace(*player), 2.0, 0.3);
    player->setPosition(0.25);
    ASSERT_TRUE(processEventsUntil([&] { return delegate.feedback.size() == 2; }));
    EXPECT_NEAR(playingPace(*player), 2.0, 0.3) << "after a seek";
    player->setParameters(PlaybackParameters{.speed = 1.0});
    ASSERT_TRUE(processEventsUntil([&] { return delegate.feedback.size() == 3; }));
    EXPECT_NEAR(playingPace(*player), 1.0, 0.15);
}

// The A-B loop on the system player: at B its position tick seeks back to A, over and over.
TEST_F(AVMediaPlayerTest, TheLoopGoesBackFromBToA) {
    open(test::h264AacMp4("clip4.mp4", 4));
    PlaybackParameters loop;
    loop.loopStart = 1.0;
    loop.loopEnd = 2.0;
    player->setParameters(loop);
    player->setPosition(0.25);
    player->play();
    ASSERT_TRUE(processEventsUntil([&] { return delegate.feedback.size() >= 3; }));
    for (std::size_t i = 1; i < delegate.feedback.size(); ++i) {
        EXPECT_NEAR(delegate.feedback[i] * player->duration(), 1.0, 0.05) << "pass " << i;
    }
    double furthest = 0;
    for (const double position : delegate.positions) {
        furthest = std::max(furthest, position * player->duration());
    }
    EXPECT_LT(furthest, 2.2);
    EXPECT_FALSE(finished());
}

TEST_F(AVMediaPlayerTest, ThreeQuickSeeksEndAtTheLastOne) {
    open(test::h264AacMp4("clip4.mp4", 4));
    player->setPosition(0.2);
    player->setPosition(0.4);
    player->setPosition(0.75);
    ASSERT_TRUE(processEventsUntil([&] {
        return !delegate.feedback.empty() && std::abs(delegate.feedback.back() - 0.75) < 0.02;
    }));
    settle(300);
    // The running seek completes; of the two that waited only the newest is sought.
    EXPECT_LE(delegate.feedback.size(), 2u);
    EXPECT_NEAR(delegate.feedback.back(), 0.75, 0.02);
    EXPECT_NEAR(player->position(), 0.75, 0.02);
    // An accurate seek shows the picture at the target, not the key picture before it.
    EXPECT_NEAR(static_cast<double>(*player->pictureClock()) / 1e9, 3.0, 0.05);
}

TEST_F(AVMediaPlayerTest, SeeksAskedBeforeTheFileIsReadyWaitForIt) {
    player = AVMediaPlayer::create(outputs);
    player->setDelegate(&delegate);
    player->openMediaFile(record(test::h264AacMp4("clip4.mp4", 4), MediaTypeVideo));
    player->setPosition(0.5);
    ASSERT_TRUE(processEventsUntil([&] { return !delegate.feedback.empty(); }));
    EXPECT_EQ(delegate.loaded, 1);
    EXPECT_NEAR(delegate.feedback.back(), 0.5, 0.02);
}

// A picture that takes long to draw holds the streaming thread that carries it, and a flushing
// seek, a pause or a change of track waits for that thread. The main thread never does: its
// timer keeps firing meanwhile, and all that was asked is done once the picture is drawn.
TEST_F(AVMediaPlayerTest, AStalledPictureNeverHoldsTheMainThread) {
    const std::string clip = test::h264AacMp4("clip4.mp4", 4);
    auto stalling = std::make_shared<StallingVideoRender>();
    outputs->video = stalling;
    open(clip);
    ASSERT_EQ(delegate.loaded, 1);
    stalling->hold();
    player->play();
    ASSERT_TRUE(test::eventually([&] { return stalling->stalled(); }));

    // Should the main thread wait after all, the picture is let go in the end, so that the
    // failure shows as a long gap rather than a hung test.
    std::thread rescue([&] { stalling->releaseAtTheLatestAfter(std::chrono::seconds(20)); });
    test::GuiWatchdog watchdog;
    player->setPosition(0.5);
    player->pause();
    player->setParameters(PlaybackParameters{.volume = 0.5f});
    player->play();
    ASSERT_TRUE(processEventsUntil([&] { return watchdog.beats() >= 10; }));
    EXPECT_TRUE(stalling->stalled());
    EXPECT_LT(watchdog.longestGap(), test::GuiWatchdog::kFrozen);
    stalling->release();
    rescue.join();

    ASSERT_TRUE(processEventsUntil([&] { return !delegate.feedback.empty(); }));
    EXPECT_NEAR(delegate.feedback.back(), 0.5, 0.05);
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(processEventsUntil([&] { return finished(); }));
}

// Going away while a picture is stalled costs the main thread nothing either.
TEST_F(AVMediaPlayerTest, GoesAwayWhileAPictureIsStalled) {
    auto stalling = std::make_shared<StallingVideoRender>();
    outputs->video = stalling;
    open(test::h264AacMp4("clip4.mp4", 4));
    stalling->hold();
    player->play();
    ASSERT_TRUE(test::eventually([&] { return stalling->stalled(); }));
    std::thread rescue([&] { stalling->releaseAtTheLatestAfter(std::chrono::seconds(20)); });
    test::GuiWatchdog watchdog;
    player->setPosition(0.5);
    player.reset();
    ASSERT_TRUE(processEventsUntil([&] { return watchdog.beats() >= 10; }));
    EXPECT_LT(watchdog.longestGap(), test::GuiWatchdog::kFrozen);
    stalling->release();
    rescue.join();
}

// Serves one file over HTTP, to every client the first `served` bytes at once and the rest never;
// drop() then ends the connections and stops listening, as a server that went away.
class DroppingServer {
  public:
    DroppingServer(std::string body, std::size_t served) : body_(std::move(body)), served_(served) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(listener_, 8), 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { accept(); });
    }
    ~DroppingServer() {
        drop();
        acceptor_.join();
        for (auto& client : clients_) {
            client.join();
        }
        ::close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/film.mp4"; }
    void drop() {
        std::lock_guard guard(lock_);
        dropped_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        for (const int client : open_) {
            ::shutdown(client, SHUT_RDWR);
        }
    }

  private:
    void accept() {
        for (;;) {
            const int client = ::accept(listener_, nullptr, nullptr);
            std::lock_guard guard(lock_);
            if (client < 0 || dropped_) {
                if (client >= 0) {
                    ::close(client);
                }
                return;
            }
            open_.push_back(client);
            clients_.emplace_back([this, client] { serve(client); });
        }
    }
    void serve(int client) {
        char request[4096];
        (void)!::recv(client, request, sizeof(request), 0);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " +
                                 std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n";
        (void)!::send(client, head.data(), head.size(), MSG_NOSIGNAL);
        (void)!::send(client, body_.data(), served_, MSG_NOSIGNAL);
        // Until dropped the client waits for the rest.
        while (::recv(client, request, sizeof(request), 0) > 0) {
        }
        std::lock_guard guard(lock_);
        std::erase(open_, client);
        ::close(client);
    }

    const std::string body_;
    const std::size_t served_;
    int listener_ = -1;
    int port_ = 0;
    std::mutex lock_;  // guards the three below
    bool dropped_ = false;
    std::vector<int> open_;
    std::vector<std::thread> clients_;
    std::thread acceptor_;
};

// A network source that goes away in the middle: a failure, not the end. No finished state
// comes (a list would step on), and the position reached stays.
TEST_F(AVMediaPlayerTest, ASourceThatDropsWhilePlayingFails) {
    const std::string clip = generatedMedia(
        "streamed.mp4",
        "-f lavfi -i testsrc2=size=320x240:rate=25:duration=20 "
        "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=20 "
        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 12 -c:a aac -movflags +faststart "
        "-f mp4");
    std::ifstream input(clip, std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(input)), {});
    DroppingServer server(body, body.size() / 2);
    open(server.url());
    ASSERT_EQ(delegate.loaded, 1);
    player->play();
    ASSERT_TRUE(processEventsUntil(
        [&] { return !delegate.positions.empty() && delegate.positions.back() > 0.02; }));
    const double shown = delegate.positions.back();
    server.drop();
    ASSERT_TRUE(processEventsUntil([&] { return delegate.failed > 0; }));
    const double reached = player->position();
    settle(300);
    EXPECT_EQ(delegate.failed, 1);
    EXPECT_FALSE(finished());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_GE(reached, shown);
    EXPECT_LT(reached, 1.0);
    EXPECT_EQ(player->position(), reached);
}

TEST_F(AVMediaPlayerTest, AnId3CoverAndTagsAreRead) {
    const std::string song =
        generatedMedia("cover.mp3",
                       "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                       "-f lavfi -i color=c=red:size=64x48:duration=1 -map 0 -map 1 -frames:v 1 "
                       "-c:a libmp3lame -c:v png -disposition:v attached_pic -id3v2_version 3 "
                       "-metadata title=Song -metadata artist=Singer -metadata album=Record "
                       "-metadata:s:v title=Cover -metadata:s:v comment='Cover (front)' -f mp3");
    open(song, MediaTypeAudio);
    ASSERT_EQ(delegate.loaded, 1);
    EXPECT_EQ(player->title(), "Song");
    EXPECT_EQ(player->artist(), "Singer");
    EXPECT_EQ(player->album(), "Record");
    const auto cover = player->coverImage();
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->width, 64);
    EXPECT_EQ(cover->height, 48);
    // Red, opaque.
    EXPECT_GT(cover->rgba[0], 200);
    EXPECT_LT(cover->rgba[1], 60);
    EXPECT_LT(cover->rgba[2], 60);
    EXPECT_EQ(cover->rgba[3], 255);
    // Audio items show no pictures.
    EXPECT_FALSE(outputs->video->captured());
}

TEST_F(AVMediaPlayerTest, TagsWithAccentsAreKeptAndLegacyBytesRecovered) {
    const std::pair<const char*, const char*> cases[] = {
        {"tags_accents_v23.mp3", "Über den Wolken"},
        {"tags_accents.ogg", "Über den Wolken"},
        {"tags_cp1251_v23.mp3", "Звезда по имени Солнце"},
        {"tags_latin1_v23.mp3", "Café"},
    };
    for (const auto& [file, title] : cases) {
        SCOPED_TRACE(file);
        delegate.loaded = 0;
        delegate.failed = 0;
        open(test::mediaPath(file), MediaTypeAudio);
        ASSERT_EQ(delegate.loaded, 1);
        EXPECT_EQ(player->title(), title);
    }
}

TEST_F(AVMediaPlayerTest, LyricsOfAnM4a) {
    const std::string song =
        generatedMedia("lyrics.m4a",
                       "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -c:a aac "
                       "-metadata lyrics='La la la' -f ipod");
    open(song, MediaTypeAudio);
    ASSERT_EQ(delegate.loaded, 1);
    EXPECT_EQ(player->lyrics(), "La la la");
    EXPECT_FALSE(player->coverImage());
    EXPECT_FALSE(player->title());
}

TEST_F(AVMediaPlayerTest, SwitchesBetweenTwoAudioTracks) {
    const std::string clip = generatedMedia(
        "two_audio.mp4",
        "-f lavfi -i testsrc2=size=320x240:rate=25:duration=3 "
        "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 "
        "-f lavfi -i sine=frequency=880:sample_rate=48000:duration=3 -map 0 -map 1 -map 2 "
        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 12 -c:a aac -f mp4");
    open(clip);
    ASSERT_EQ(delegate.loaded, 1);
    EXPECT_EQ(player->audioTrackCount(), 2u);
    EXPECT_EQ(player->currentAudioTrack(), 0u);
    player->pause();
    player->setCurrentAudioTrack(1);
    EXPECT_EQ(player->currentAudioTrack(), 1u);
    player->setCurrentAudioTrack(5);  // out of range: nothing changes
    EXPECT_EQ(player->currentAudioTrack(), 1u);
    // The second track plays on to the end.
    player->play();
    ASSERT_TRUE(processEventsUntil([&] { return finished(); }));
    EXPECT_EQ(player->currentAudioTrack(), 1u);
}

// The same words as the engine gives, read by FFmpeg beside the pipeline.
TEST_F(AVMediaPlayerTest, TracksCarryTheirContainersLanguageAndTitle) {
    open(test::mediaPath("languages.mkv"));
    ASSERT_EQ(delegate.loaded, 1);
    EXPECT_EQ(player->audioTrackCount(), 2u);
    EXPECT_EQ(
        player->audioTrackDescriptions(),
        (std::vector<StreamDescription>{{"eng", "Original mix"}, {"fre", "Version française"}}));
    EXPECT_EQ(player->subtitleStreamDescriptions(),
              (std::vector<StreamDescription>{{"eng", "Full"}, {"ger", ""}}));
}

// A fragmented MP4 with a damaged first fragment: FFmpeg refuses it, GStreamer plays the rest.
// Whatever the record says the file holds, pictures and sound end in the player's own sinks:
// given none, playbin tries every video sink it finds, and DirectFB's crashes the process.
TEST_F(AVMediaPlayerTest, AFileOnlyGStreamerReadsEndsInOurOwnSinks) {
    for (const int32_t type : {MediaTypeUnknown, MediaTypeAudio, MediaTypeVideo}) {
        SCOPED_TRACE(type);
        delegate = RecordingDelegate{};
        open(test::mediaPath("fragmented_damaged.mp4"), type);
        ASSERT_EQ(delegate.loaded, 1);
        player->play();
        ASSERT_TRUE(processEventsUntil([&] { return finished(); }));
        EXPECT_EQ(player->chapters().size(), 0u);  // FFmpeg could not read it
        player.reset();
    }
    EXPECT_GT(outputs->video->presents(), 10);
}

// Widths whose half is not a multiple of four make GStreamer round the chroma stride up apart
// from the luma stride (161 wide: 164 and 84, not 82); drawn with half the luma stride, each
// chroma row would start a little further left than the last. The odd MPEG-4 clip decodes into
// the decoder's own planes; the 4:4:4 clip is converted by GStreamer into packed planes.
struct PictureCase {
    const char* name;
    const char* file;
    const char* arguments;
    uint32_t width;
    double tolerance;  // mean difference per sample; the converters round chroma differently
};

void PrintTo(const PictureCase& entry, std::ostream* out) {
    *out << entry.file;
}

class PictureLayoutTest : public AVMediaPlayerTest,
                          public testing::WithParamInterface<PictureCase> {};

TEST_P(PictureLayoutTest, APresentedPictureMatchesTheEngines) {
    const PictureCase& entry = GetParam();
    const std::string clip = generatedMedia(entry.file, entry.arguments);
    open(clip);
    ASSERT_EQ(delegate.loaded, 1);
    ASSERT_TRUE(outputs->video->captured());

    auto engineOutputs = std::make_shared<TestOutputs>();
    RecordingDelegate engineDelegate;
    auto engine = MediaPlayer::create(engineOutputs);
    engine->setDelegate(&engineDelegate);
    engine->openMediaFile(record(clip, MediaTypeVideo));
    ASSERT_TRUE(processEventsUntil([&] { return engineDelegate.loaded == 1; }));
    engine->play();
    ASSERT_TRUE(processEventsUntil([&] { return engineOutputs->video->captured(); }));
    engine->pause();

    const auto& ours = outputs->video->picture;
    const auto& theirs = engineOutputs->video->picture;
    ASSERT_EQ(outputs->video->width, entry.width);
    ASSERT_EQ(engineOutputs->video->width, entry.width);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(ours[i].size(), theirs[i].size()) << "plane " << i;
        double difference = 0;
        for (std::size_t j = 0; j < ours[i].size(); ++j) {
            difference += std::abs(int(ours[i][j]) - int(theirs[i][j]));
        }
        EXPECT_LT(difference / static_cast<double>(ours[i].size()), entry.tolerance)
            << "plane " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Widths, PictureLayoutTest,
    testing::Values(PictureCase{"Odd161", "odd_width.mp4",
                                "-f lavfi -i testsrc=size=161x90:rate=25:duration=1 -c:v mpeg4 "
                                "-q:v 2 -pix_fmt yuv420p -f mp4",
                                161, 2.0},
                    PictureCase{"Converted162", "converted_162.mp4",
                                "-f lavfi -i testsrc=size=162x90:rate=25:duration=1 -c:v libx264 "
                                "-preset ultrafast -pix_fmt yuv444p -f mp4",
                                162, 6.0}),
    [](const testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lorvane
