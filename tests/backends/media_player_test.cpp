// The engine bridge with the real engine and headless outputs; its messages arrive through a real
// Qt event loop.
#include "backends/media_player.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "backends/player_outputs.h"
#include "output/audio_graph.h"
#include "output/null_audio_sink.h"
#include "output/null_video_render.h"
#include "subtitles/null_subtitle_render.h"
#include "support/failing_audio_sink.h"
#include "support/qt_arguments.h"
#include "support/qt_events.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

using test::processEventsUntil;

// An audio output at a device's pace whose stop can be held, so that the bridge's queue stays
// busy inside a pause while the test queues more work behind it.
class GatedAudioRender : public AudioRender {
  public:
    void open(uint32_t rate, uint32_t channels, uint32_t layout, DataCallback data) override {
        graph_.open(rate, channels, layout, std::move(data));
    }
    void start() override { graph_.start(); }
    // Tells `waitUntilHeld` that a stop has arrived, then blocks the calling thread until the gate
    // is open. The gate starts open, so in tests that never call `close` this stops the graph
    // straight away. The lock is dropped before the graph is stopped, so that the test can still
    // use the gate meanwhile.
    void stop() override {
        std::unique_lock guard(lock_);
        entered_ = true;
        signal_.notify_all();
        signal_.wait(guard, [&] { return open_; });
        guard.unlock();
        graph_.stop();
    }
    void setEqualizerGains(const std::vector<float>& gains) override {
        graph_.setEqualizerGains(gains);
    }
    // Only recorded for the test to read; the graph keeps its own volume.
    void setVolume(float volume) override { this->volume = volume; }
    // Has to come before the pause that is to be held. Clearing `entered_` keeps an earlier stop
    // from satisfying the next `waitUntilHeld`.
    void close() {
        std::lock_guard guard(lock_);
        open_ = false;
        entered_ = false;
    }
    // False when no stop arrives within 60 seconds, so a pause that never reaches the output fails
    // the test and does not hang it.
    bool waitUntilHeld() {
        std::unique_lock guard(lock_);
        return signal_.wait_for(guard, std::chrono::seconds(60), [&] { return entered_; });
    }
    // Without this call a held `stop` waits for ever, and so does everything queued behind it. The
    // flag changes under the lock, so a `stop` about to wait cannot miss the signal.
    void release() {
        std::lock_guard guard(lock_);
        open_ = true;
        signal_.notify_all();
    }

    // Atomic, so that the test may read it whichever thread sets it.
    std::atomic<float> volume = 1.0f;

  private:
    AudioGraph graph_{std::make_unique<NullAudioSink>()};
    std::mutex lock_;
    std::condition_variable signal_;
    bool open_ = true;
    bool entered_ = false;
};

// The sound output is shared with the test, which holds its gate and reads its volume. Picture
// outputs are new for each request and only counted, which is enough to tell whether the player
// asked for one.
class TestOutputs : public PlayerOutputs {
  public:
    std::shared_ptr<AudioRender> createAudioRender() override {
        // Read when the player asks for its output, so a test has to set `soundOutput` before it
        // opens the file.
        return soundOutput ? soundOutput : audio;
    }
    std::shared_ptr<VideoRender> createVideoRender() override {
        ++videoOutputs;
        return std::make_shared<NullVideoRender>();
    }
    std::shared_ptr<SubtitleRender> createSubtitleRender() override {
        return std::make_shared<NullSubtitleRender>();
    }
    void setFill(bool fill) override { fill_ = fill; }
    bool isFill() override { return fill_; }

    std::shared_ptr<GatedAudioRender> audio = std::make_shared<GatedAudioRender>();
    // Takes the place of `audio` when set.
    std::shared_ptr<AudioRender> soundOutput;
    int videoOutputs = 0;

  private:
    bool fill_ = false;
};

// Keeps reports in the order they arrive, so tests can compare whole sequences. In the states
// expected below, 0 follows a play, 1 a pause and 2 the end of the file. Assigning `{}` clears
// everything between two loads.
class RecordingDelegate : public MediaPlayerDelegate {
  public:
    void mediaPlayerFileLoaded() override { ++loaded; }
    void mediaPlayerLoadingFailed() override { ++failed; }
    void mediaPlayerStateChanged(int state) override { states.push_back(state); }
    void mediaPlayerSetPositionFeedback(double position) override { feedback.push_back(position); }
    void mediaPlayerPositionChanged(double position, bool animated) override {
        positions.push_back(position);
    }

    int loaded = 0;
    int failed = 0;
    std::vector<int> states;
    // Filled by the report that follows a seek, apart from the positions reported during playback.
    std::vector<double> feedback;
    std::vector<double> positions;
};

std::shared_ptr<MediaFile> record(const std::string& path, int32_t type) {
    auto file = std::make_shared<MediaFile>();
    file->filename = path;
    file->mediaType = type;
    return file;
}

class MediaPlayerTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // One application serves the whole suite, and the reports need its event loop. It refers
        // to `arguments`, which is therefore made first and destroyed last.
        static test::QtArguments arguments;
        static QCoreApplication application(arguments.argc, arguments.argv);
    }
    // Opens `path` and waits for the outcome.
    void open(const std::string& path, int32_t type) {
        // Lets go of the player of an earlier `open`. The delegate is not cleared here: a caller
        // opening a second file does that first, or the wait below would end on the old count.
        player = MediaPlayer::create(outputs);
        player->setDelegate(&delegate);
        player->openMediaFile(record(path, type));
        // A fatal failure here leaves only this function, not the test that called it, so tests
        // check the outcome again where it matters.
        ASSERT_TRUE(processEventsUntil([&] { return delegate.loaded + delegate.failed > 0; }));
    }
    // Compares the whole list: an extra state before the expected ones are complete keeps it from
    // matching, just as a missing one does.
    bool statesAre(std::vector<int> expected) {
        return processEventsUntil([&] { return delegate.states == expected; });
    }

    std::shared_ptr<TestOutputs> outputs = std::make_shared<TestOutputs>();
    RecordingDelegate delegate;
    // Declared after `delegate`, so it is destroyed first and its plain pointer to the delegate
    // never outlives the delegate.
    std::shared_ptr<MediaPlayer> player;
};

TEST_F(MediaPlayerTest, OpensPlaysAndPauses) {
    open(test::mediaPath("sync_clip.mkv"), MediaTypeVideo);
    EXPECT_EQ(delegate.loaded, 1);
    EXPECT_EQ(outputs->videoOutputs, 1);
    EXPECT_NEAR(player->duration(), 6.0, 0.1);
    player->play();
    // Waits behind the queued play.
    EXPECT_TRUE(player->isPlaying());
    // A reported position shows that playback is really moving before the pause is asked for.
    ASSERT_TRUE(processEventsUntil([&] { return !delegate.positions.empty(); }));
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(statesAre({0, 1}));
}

TEST_F(MediaPlayerTest, TheVolumeReachesTheOutputMadeLaterAndTheOneThatPlays) {
    player = MediaPlayer::create(outputs);
    player->setDelegate(&delegate);
    // Set before a file is opened, so the value has to be kept until there is an output to give it
    // to.
    player->setParameters(PlaybackParameters{.volume = 0.5f});
    player->openMediaFile(record(test::mediaPath("adts.aac"), MediaTypeAudio));
    ASSERT_TRUE(processEventsUntil([&] { return delegate.loaded == 1; }));
    EXPECT_EQ(outputs->audio->volume, 0.5f);
    player->setParameters(PlaybackParameters{.volume = 0.25f});
    // No events are processed since the call above, so the new volume must reach a running output
    // without the event loop's help. Both values are exact in binary, which makes comparing for
    // equality sound.
    EXPECT_EQ(outputs->audio->volume, 0.25f);
}

// "How is this playing?" of a film on the engine: its decoders, its picture and, once sound was
// heard, the pictures' offset from it.
TEST_F(MediaPlayerTest, TellsHowItPlays) {
    open(test::mediaPath("sync_clip.mkv"), MediaTypeVideo);
    player->play();
    ASSERT_TRUE(processEventsUntil([&] { return delegate.positions.size() >= 2; }));
    std::map<std::string, std::string> told;
    for (const auto& detail : player->playbackDetails()) {
        // Looking up a label that was not told gives an empty string, so a missing line fails the
        // checks below without ending the test.
        told[detail.label] = detail.value;
    }
    player->pause();
    EXPECT_EQ(told["Played by"], "Lorvane's engine (FFmpeg)");
    // `rfind` with position 0 can match only at the very start, so this checks a prefix and leaves
    // the rest of the text free.
    EXPECT_EQ(told["Video decoder"].rfind("h264", 0), 0u) << told["Video decoder"];
    EXPECT_EQ(told["Picture"].rfind("320 x 240, yuv420p", 0), 0u) << told["Picture"];
    EXPECT_EQ(told["Audio decoder"].rfind("aac", 0), 0u) << told["Audio decoder"];
    EXPECT_EQ(told["Sound"].rfind("48000 Hz", 0), 0u) << told["Sound"];
    EXPECT_FALSE(told["Pictures against the sound"].empty());
    EXPECT_FALSE(told["Sound output latency"].empty());
}

TEST_F(MediaPlayerTest, OnlyTheNewestOfQueuedSeeksIsPerformed) {
    open(test::mediaPath("sync_clip.mkv"), MediaTypeVideo);
    player->play();
    // Runs out the queued play before the gate is closed, so that the next stop to arrive is the
    // pause's.
    ASSERT_TRUE(player->isPlaying());
    outputs->audio->close();
    player->pause();
    // From here the queue is known to be stuck inside the pause. Without this wait the first seek
    // might be performed before the second is queued, and two reports would be right.
    ASSERT_TRUE(outputs->audio->waitUntilHeld());
    // Both wait behind the pause; the first is cancelled by the second.
    player->setPosition(0.2);
    player->setPosition(0.6);
    outputs->audio->release();
    ASSERT_TRUE(processEventsUntil([&] { return !delegate.feedback.empty(); }));
    EXPECT_FALSE(player->isPlaying());  // everything queued has run
    // Delivers any report still on its way; a second one, from the seek to 0.2, would show up in
    // the count below.
    QCoreApplication::processEvents();
    ASSERT_EQ(delegate.feedback.size(), 1u);
    EXPECT_NEAR(delegate.feedback[0], 0.6, 0.1);
}

TEST_F(MediaPlayerTest, APauseWithoutStateChangeEventReportsNothing) {
    open(test::mediaPath("sync_clip.mkv"), MediaTypeVideo);
    player->play();
    // The first play has to be reported before the silent pause, so that its report is not lost
    // along with the pause's.
    ASSERT_TRUE(statesAre({0}));
    player->pauseWithoutStateChangeEvent();
    // Its pause has run and the main thread has taken back the lock on reports.
    EXPECT_FALSE(player->isPlaying());
    QCoreApplication::processEvents();
    player->play();
    player->pause();
    // The two zeros are the two plays and the 1 is the last pause. Had the silent pause been
    // reported, the list would read 0, 1, 0, 1.
    EXPECT_TRUE(statesAre({0, 0, 1}));
}

TEST_F(MediaPlayerTest, TrackSwitchesQueuedBehindAPauseAreNotDropped) {
    open(test::mediaPath("two_audio.mkv"), MediaTypeVideo);
    EXPECT_EQ(player->audioTrackCount(), 2u);
    EXPECT_EQ(player->currentAudioTrack(), 0u);
    player->play();
    player->pause();
    player->setCurrentAudioTrack(1);
    // Waits until the queued pause and the track switch behind it have both run; only then does
    // the current track tell whether the switch was kept.
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentAudioTrack(), 1u);
}

TEST_F(MediaPlayerTest, SubtitleStreamsAreListedAndChosen) {
    open(test::mediaPath("embedded_subtitles.mkv"), MediaTypeVideo);
    EXPECT_EQ(player->subtitleStreams(), (std::vector<std::string>{"eng"}));
    // No subtitle stream is chosen after loading, and -1 stands for none both here and when
    // setting.
    EXPECT_EQ(player->currentSubtitleStream(), -1);
    player->setCurrentSubtitleStream(0);
    // Nothing was played, so the answer is no surprise; the call is there to wait for the queued
    // choice of stream.
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentSubtitleStream(), 0);
    player->setCurrentSubtitleStream(-1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentSubtitleStream(), -1);
}

TEST_F(MediaPlayerTest, TracksCarryTheirContainersLanguageAndTitle) {
    open(test::mediaPath("languages.mkv"), MediaTypeVideo);
    EXPECT_EQ(
        player->audioTrackDescriptions(),
        (std::vector<StreamDescription>{{"eng", "Original mix"}, {"fre", "Version française"}}));
    EXPECT_EQ(player->subtitleStreams(), (std::vector<std::string>{"eng", "ger"}));
    // A track without a title still gets its entry, with the title left empty, so the descriptions
    // keep step with `subtitleStreams`.
    EXPECT_EQ(player->subtitleStreamDescriptions(),
              (std::vector<StreamDescription>{{"eng", "Full"}, {"ger", ""}}));
}

TEST_F(MediaPlayerTest, AStreamFileOpensTheAddressItHolds) {
    const fs::path folder = test::scratchFolder("streams");
    const fs::path stream = folder / "Radio.stream";
    // The temporary stream is closed at the end of this statement, so the path is on disk before
    // the player reads it.
    std::ofstream(stream) << test::mediaPath("long_audio.m4a");
    open(stream.string(), MediaTypeAudio);
    EXPECT_EQ(delegate.loaded, 1);
    EXPECT_NEAR(player->duration(), 10.0, 0.1);
}

TEST_F(MediaPlayerTest, AudioItemsFindSideCoversVideoItemsDoNot) {
    const fs::path folder = test::scratchFolder("covers");
    fs::copy_file(test::mediaPath("tagged.mp3"), folder / "song.mp3");
    // The image lies beside the song under another name, so it has to be found by searching the
    // folder.
    fs::copy_file(test::mediaPath("blue.jpg"), folder / "front.jpg");
    open((folder / "song.mp3").string(), MediaTypeAudio);
    const auto cover = player->coverImage();
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->width, 48);
    EXPECT_EQ(player->title(), "Ein Lied");
    EXPECT_EQ(player->track(), 7);
    EXPECT_EQ(player->trackCount(), 12);
    EXPECT_FALSE(player->lyrics());

    fs::copy_file(test::mediaPath("audio_video.mkv"), folder / "movie.mkv");
    fs::copy_file(test::mediaPath("blue.jpg"), folder / "Cover.jpg");
    // The song's load is still counted; without clearing it, the second `open` would return before
    // the film has loaded.
    delegate = {};
    open((folder / "movie.mkv").string(), MediaTypeVideo);
    // The folder now holds two images, front.jpg and Cover.jpg, so it is the item's type that
    // keeps the film from getting one.
    EXPECT_FALSE(player->coverImage());
}

TEST_F(MediaPlayerTest, AnAudioItemWithoutACoverHasNoneAndSaysNothing) {
    const fs::path folder = test::scratchFolder("no-cover");
    fs::copy_file(test::mediaPath("tagged.mp3"), folder / "song.mp3");
    open((folder / "song.mp3").string(), MediaTypeAudio);
    // Begins after loading, so only what the search for a cover writes is compared with the empty
    // text.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(player->coverImage());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(MediaPlayerTest, AVideoStreamOfAnItemNotTypedAsVideoGoesNowhere) {
    open(test::mediaPath("audio_video.mkv"), MediaTypeAudio);
    EXPECT_EQ(outputs->videoOutputs, 0);
    player->play();
    // The picture stream has no output, yet the item still plays through to its end: 2 follows 0.
    EXPECT_TRUE(statesAre({0, 2}));
}

TEST_F(MediaPlayerTest, ShortAndUnopenableSources) {
    open(test::mediaPath("short.mkv"), MediaTypeVideo);
    EXPECT_EQ(player->duration(), 0.0);
    delegate = {};
    testing::internal::CaptureStderr();
    open("/nowhere/missing.mkv", MediaTypeVideo);
    // Ends the capture and drops the expected complaint. GoogleTest allows one capture at a time,
    // so each has to be ended before the next begins.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(delegate.failed, 1);
    // After a failed load the player can still be asked for its position, which is plain zero.
    EXPECT_EQ(player->position(), 0.0);
}

// A sound output that cannot be opened or started ends the load with the failure report, after
// the play it was asked for, with the pictures or without.
TEST_F(MediaPlayerTest, ASoundOutputThatFailsEndsWithTheFailureReport) {
    // Each row gives a status to either the opening or the starting of the sink and leaves the
    // other at 0, so the two failures are tried separately, with a film and with sound alone.
    struct Case {
        const char* name;
        int32_t type;
        int openStatus;
        int startStatus;
    };
    for (const Case& c : {Case{"sync_clip.mkv", MediaTypeVideo, -5, 0},
                          Case{"sync_clip.mkv", MediaTypeVideo, 0, -7},
                          Case{"long_audio.m4a", MediaTypeAudio, -5, 0},
                          Case{"long_audio.m4a", MediaTypeAudio, 0, -7}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.openStatus) + " " +
                     std::to_string(c.startStatus));
        delegate = {};
        outputs->soundOutput = std::make_shared<AudioGraph>(
            std::make_unique<test::FailingAudioSink>(c.openStatus, c.startStatus));
        open(test::mediaPath(c.name), c.type);
        // Loading succeeds even with an output that is going to fail; the failure comes only once
        // the file is played.
        ASSERT_EQ(delegate.loaded, 1);
        testing::internal::CaptureStderr();
        player->play();
        // Also ends when the file plays to its end, so a player that passes over the failure is
        // caught by the count below and not by waiting in vain.
        const bool ended = processEventsUntil([&] {
            return delegate.failed > 0 || (!delegate.states.empty() && delegate.states.back() == 2);
        });
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended);
        EXPECT_EQ(delegate.failed, 1);
        // The play was reported, and neither a pause nor an end may follow it: the failure report
        // takes their place.
        EXPECT_EQ(delegate.states, (std::vector<int>{0}));
        // Released before the next round clears the delegate, so that a late report from this
        // player cannot land in the new counts.
        player.reset();
    }
}

// A server that accepts connections and never answers.
class SilentServer {
  public:
    // The port is left at 0, so the system picks a free one, and `getsockname` reads it back.
    // Nothing ever calls `accept`: the system completes the connection in the backlog, and the
    // client then waits for an answer to its request.
    SilentServer() {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(socket_, 4);
        socklen_t length = sizeof address;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(socket_); }
    int port() const { return port_; }
    // True once a client has connected (and waits in the backlog).
    bool waitForClient() {
        // A listening socket becomes readable when a connection is waiting. After 60 seconds
        // `poll` returns 0, which gives false.
        pollfd entry{socket_, POLLIN, 0};
        return ::poll(&entry, 1, 60'000) == 1;
    }

  private:
    int socket_ = -1;
    int port_ = 0;
};

TEST_F(MediaPlayerTest, ClosingWhileANetworkOpenBlocksDoesNotFreeze) {
    SilentServer server;
    player = MediaPlayer::create(outputs);
    player->setDelegate(&delegate);
    player->openMediaFile(
        record("http://127.0.0.1:" + std::to_string(server.port()) + "/radio.mp3", MediaTypeAudio));
    // Once the client has connected, the open is under way and waiting for the server, which is
    // the moment the player has to be closed.
    ASSERT_TRUE(server.waitForClient());
    testing::internal::CaptureStderr();
    // Moving the pointer leaves the fixture without a player, so the reset on the other thread
    // drops the test's only reference.
    auto closing = std::async(std::launch::async,
                              [released = std::move(player)]() mutable { released.reset(); });
    // The main thread runs no events while it waits here, so closing has to finish without them.
    // The future from `std::async` waits for its thread when destroyed and is declared after
    // `server`, so the server stays silent, and open, until the release is over.
    EXPECT_EQ(closing.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace lorvane
