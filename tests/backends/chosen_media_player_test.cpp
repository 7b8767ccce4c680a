// A back end chosen off the main thread: the choice reads the file the way the player does (the
// system player's discoverer, with its time limit), against a real file and a peer that never
// answers.
#include "backends/chosen_media_player.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "backends/av_media_player.h"
#include "backends/backend_choice.h"
#include "backends/media_player.h"
#include "backends/player_outputs.h"
#include "generated_media.h"
#include "output/audio_graph.h"
#include "output/null_audio_sink.h"
#include "output/null_video_render.h"
#include "subtitles/null_subtitle_render.h"
#include "support/gui_watchdog.h"
#include "support/headless_outputs.h"
#include "support/qt_arguments.h"
#include "support/qt_events.h"
#include "support/silent_server.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

using test::HeadlessOutputs;

using test::processEventsUntil;

class Delegate : public MediaPlayerDelegate {
  public:
    void mediaPlayerFileLoaded() override { ++loaded; }
    void mediaPlayerLoadingFailed() override { ++failed; }
    void mediaPlayerStateChanged(int) override {}
    void mediaPlayerSetPositionFeedback(double) override {}
    void mediaPlayerPositionChanged(double, bool) override {}
    int loaded = 0;
    int failed = 0;
};

class ChosenMediaPlayerTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        static test::QtArguments arguments;
        static QCoreApplication application(arguments.argc, arguments.argv);
    }
    // As the player's window chooses: by the file's tracks, with hardware acceleration on.
    std::shared_ptr<ChosenMediaPlayer> chosenFor(const std::string& location) {
        auto file = std::make_shared<MediaFile>();
        file->filename = location;
        file->mediaType = MediaTypeVideo;
        record = file;
        auto player =
            ChosenMediaPlayer::create([file] { return chooseBackend(*file, true); },
                                      [this](bool system) -> std::shared_ptr<MediaPlayerProtocol> {
                                          made.push_back(system);
                                          const auto outputs = std::make_shared<HeadlessOutputs>();
                                          if (system) {
                                              return AVMediaPlayer::create(outputs);
                                          }
                                          return MediaPlayer::create(outputs);
                                      });
        player->setDelegate(&delegate);
        player->setParameters(PlaybackParameters{.volume = 0.5f});
        return player;
    }

    Delegate delegate;
    std::shared_ptr<MediaFile> record;
    std::vector<bool> made;
};

TEST_F(ChosenMediaPlayerTest, AFileTheSystemPlayerTakesIsPlayedByIt) {
    auto player = chosenFor(test::h264AacMp4("clip2.mp4", 2));
    test::GuiWatchdog watchdog;
    player->openMediaFile(record);
    EXPECT_FALSE(player->chosen());  // the choice is still being made
    EXPECT_EQ(player->duration(), 0.0);
    ASSERT_TRUE(processEventsUntil([&] { return delegate.loaded + delegate.failed > 0; }));
    EXPECT_EQ(delegate.loaded, 1);
    EXPECT_EQ(made, std::vector<bool>{true});
    EXPECT_NEAR(player->duration(), 2.0, 0.1);
    player->play();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_LT(watchdog.longestGap(), test::GuiWatchdog::kFrozen);
}

// An MP4 whose index promises H.264 and AAC but whose samples are cut off: the system player
// takes it and ends before its first picture, the engine is tried once, and only its failure is
// reported.
TEST_F(ChosenMediaPlayerTest, TheEngineIsTriedOnceWhereTheSystemPlayerFails) {
    auto player = chosenFor(test::mediaPath("index_only.mp4"));
    player->openMediaFile(record);
    ASSERT_TRUE(processEventsUntil([&] { return delegate.loaded + delegate.failed > 0; }));
    player->play();
    // The engine loads the same file as the session asked for it, and is played as it was.
    ASSERT_TRUE(processEventsUntil([&] { return delegate.loaded > 1 || delegate.failed > 0; }))
        << made.size() << " made";
    EXPECT_EQ(delegate.failed, 0);
    player->play();
    ASSERT_TRUE(processEventsUntil([&] { return delegate.failed > 0; }));
    EXPECT_EQ(made, (std::vector<bool>{true, false}));
    EXPECT_EQ(delegate.failed, 1);
}

// The discoverer waits for the silent peer up to its time limit; the main thread does not, and a
// player closed meanwhile makes no back end at all.
TEST_F(ChosenMediaPlayerTest, ASilentServerNeverHoldsTheMainThread) {
    test::SilentServer server;
    auto player = chosenFor(server.url("/film.mp4"));
    test::GuiWatchdog watchdog;
    player->openMediaFile(record);
    ASSERT_TRUE(processEventsUntil([&] { return server.connections() > 0; }));
    const int beats = watchdog.beats();
    ASSERT_TRUE(processEventsUntil([&] { return watchdog.beats() > beats + 10; }));
    EXPECT_FALSE(player->chosen());
    player.reset();
    ASSERT_TRUE(processEventsUntil([&] { return watchdog.beats() > beats + 20; }));
    EXPECT_LT(watchdog.longestGap(), test::GuiWatchdog::kFrozen);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(delegate.loaded + delegate.failed, 0);
}

}  // namespace
}  // namespace lorvane
