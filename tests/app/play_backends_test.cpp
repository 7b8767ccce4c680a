// The back ends `lorvane play` makes: the one --backend names at once, or with "auto" the
// player's choice made off the main thread, against a peer that never answers.
#include "app/play_backends.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "app/command_outputs.h"
#include "app/play_clocks.h"
#include "app/play_options.h"
#include "backends/av_media_player.h"
#include "backends/chosen_media_player.h"
#include "backends/media_player.h"
#include "output/audio_graph.h"
#include "output/null_audio_sink.h"
#include "output/null_video_render.h"
#include "subtitles/null_subtitle_render.h"
#include "support/gui_watchdog.h"
#include "support/picture_reference.h"
#include "support/qt_arguments.h"
#include "support/qt_events.h"
#include "support/silent_server.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

// Gives the tests a Qt application and a short way to a back end factory whose sound, pictures and
// subtitles all go to null outputs.
class PlayBackendsTest : public testing::Test {
  protected:
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so the
    // arguments are static too and are constructed first. Qt allows one application object at a
    // time, which is why the whole suite shares it.
    static void SetUpTestSuite() {
        static test::QtArguments arguments;
        static QCoreApplication application(arguments.argc, arguments.argv);
    }

    // Returns the factory, not a player: the caller invokes it with a MediaFile to get one.
    // writesWav is passed on separately from the options because it changes what "auto" makes.
    PlayerSession::BackendFactory backends(const std::string& backend, bool writesWav) {
        PlayOptions options;
        options.backend = backend;
        auto outputs = std::make_shared<CommandOutputs>(
            std::make_shared<AudioGraph>(std::make_unique<NullAudioSink>()), nullptr,
            std::make_shared<NullVideoRender>(), nullptr, std::make_shared<NullSubtitleRender>());
        return makePlayBackends(options, outputs, writesWav, std::make_shared<PlayClocks>(), {});
    }
};

// Checks only the type of player made, without opening anything, so the file named here need not
// exist.
TEST_F(PlayBackendsTest, EachOptionMakesItsBackEnd) {
    MediaFile file;
    file.filename = "/nowhere/film.mp4";
    file.mediaType = MediaTypeVideo;
    struct Case {
        std::string backend;
        bool writesWav;
        const char* made;
    };
    // "auto" appears twice: with a WAV file to write it goes straight to the engine, and otherwise
    // it gives the player that chooses later.
    for (const Case& c : {Case{"engine", false, "engine"}, Case{"system", false, "system"},
                          Case{"auto", true, "engine"}, Case{"auto", false, "chosen"}}) {
        const auto player = backends(c.backend, c.writesWav)(file);
        // The first cast that succeeds names the player, and "none" covers a null pointer or some
        // other type.
        const char* made = std::dynamic_pointer_cast<ChosenMediaPlayer>(player) ? "chosen"
                           : std::dynamic_pointer_cast<AVMediaPlayer>(player)   ? "system"
                           : std::dynamic_pointer_cast<MediaPlayer>(player)     ? "engine"
                                                                                : "none";
        EXPECT_STREQ(made, c.made) << c.backend << (c.writesWav ? " to WAV" : "");
    }
}

// --deinterlace reaches the engine: the tenth picture of an interlaced broadcast is woven (its
// rows comb) only with "no".
TEST_F(PlayBackendsTest, TheDeinterlaceOptionDecidesWhetherPicturesComb) {
    auto file = std::make_shared<MediaFile>();
    file->filename = test::mediaPath("interlaced_576i25.mpg");
    file->mediaType = MediaTypeVideo;
    // The numbers are those that PlayOptions gives for --deinterlace: 0 for auto, 1 for yes, 2 for
    // no.
    for (const auto& [choice, combs] :
         {std::pair{0, false}, std::pair{1, false}, std::pair{2, true}}) {
        SCOPED_TRACE(choice);
        PlayOptions options;
        options.backend = "engine";
        options.deinterlace = choice;
        auto video = std::make_shared<test::KeptPictureRender>(10);
        auto outputs = std::make_shared<CommandOutputs>(
            std::make_shared<AudioGraph>(std::make_unique<NullAudioSink>()), nullptr, video,
            nullptr, std::make_shared<NullSubtitleRender>());
        // The factory is called at once with the file. The player lives inside the loop body, so
        // each choice gets a new player, render and clocks.
        auto player =
            makePlayBackends(options, outputs, false, std::make_shared<PlayClocks>(), {})(*file);
        player->openMediaFile(file);
        player->play();
        // Playback needs the event loop to run, so the test processes events instead of sleeping.
        // Without a kept picture there is nothing to measure, hence the ASSERT.
        ASSERT_TRUE(test::processEventsUntil([&] { return video->kept(); }));
        const auto planes = video->yuv420();
        const double rows =
            test::rowDifference(planes.data(), video->width(), video->height(), video->width());
        // Compares both ways: a difference above 20 must appear for "no" and must not appear for
        // the other two.
        EXPECT_EQ(rows > 20.0, combs) << rows;
    }
}

// The choice reads the file, waiting for the silent peer up to its time limit; the main thread
// goes on meanwhile.
TEST_F(PlayBackendsTest, AutoNeverHoldsTheMainThreadOnASilentServer) {
    test::SilentServer server;
    auto file = std::make_shared<MediaFile>();
    file->filename = server.url("/film.mp4");
    file->mediaType = MediaTypeVideo;
    const auto make = backends("auto", false);
    // Started before the player is made, so that a stall in the factory call or in opening the
    // file counts towards the longest gap.
    test::GuiWatchdog watchdog;
    auto player = make(*file);
    player->openMediaFile(file);
    // Waits until the peer has been reached. Beats counted before that would say nothing about the
    // time spent waiting for its answer.
    ASSERT_TRUE(test::processEventsUntil([&] { return server.connections() > 0; }));
    const int beats = watchdog.beats();
    // If 4 beats had passed at the connection, this waits for the 15th, which shows the main
    // thread still turning while the peer stays silent.
    ASSERT_TRUE(test::processEventsUntil([&] { return watchdog.beats() > beats + 10; }));
    // Dropped before the gap is read, so that a destructor waiting for the unanswered request
    // would show up in it.
    player.reset();
    EXPECT_LT(watchdog.longestGap(), test::GuiWatchdog::kFrozen);
}

}  // namespace
}  // namespace lorvane
