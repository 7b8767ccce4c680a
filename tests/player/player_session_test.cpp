// The player session: its state machine against a scripted back end, then real runs through the
// engine bridge with headless outputs and a real database.
#include "player/player_session.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "backends/media_player.h"
#include "backends/player_outputs.h"
#include "library/database.h"
#include "library/media_analysis.h"
#include "output/audio_graph.h"
#include "output/null_audio_sink.h"
#include "output/null_video_render.h"
#include "platform/defaults.h"
#include "subtitles/null_subtitle_render.h"
#include "support/qt_arguments.h"
#include "support/qt_events.h"
#include "support/scripted_player.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

using test::processEventsUntil;

class Recorder : public PlayerSessionListener {
  public:
    void fileLoaded(const MediaFile& file, int index, double) override {
        loaded.push_back(fs::path(file.filename).filename().string());
    }
    void loadFailed(const MediaFile&, const std::string& text) override {
        failures.push_back(text);
    }
    void previewSaved(const MediaFile&) override { ++previews; }
    void positionChanged(double position) override { positions.push_back(position); }
    void dismiss() override { ++dismissed; }
    void volumeChanged(float volume) override { volumes.push_back(volume); }

    std::vector<std::string> loaded;
    std::vector<std::string> failures;
    int previews = 0;
    int dismissed = 0;
    std::vector<double> positions;
    std::vector<float> volumes;
};

std::vector<std::shared_ptr<MediaFile>> records(std::initializer_list<const char*> names,
                                                int32_t type) {
    std::vector<std::shared_ptr<MediaFile>> files;
    for (const char* name : names) {
        auto file = std::make_shared<MediaFile>();
        file->filename = std::string("/media/") + name;
        file->mediaType = type;
        file->duration = 100;
        files.push_back(file);
    }
    return files;
}

class PlayerSessionTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Preferences of our own, not the user's.
        setenv("XDG_CONFIG_HOME", test::scratchFolder("session-config").c_str(), 1);
        static test::QtArguments arguments;
        static QCoreApplication application(arguments.argc, arguments.argv);
    }
    void SetUp() override {
        Defaults::setBoolean("RememberPositionForAudioFilesPreference", false);
    }

    // A session over `files` whose back ends are scripted.
    std::unique_ptr<PlayerSession> scripted(std::vector<std::shared_ptr<MediaFile>> files,
                                            int repeatMode = PlayList::RepeatNone) {
        auto playlist = std::make_shared<PlayList>(files, files.front(), repeatMode, false, false);
        return std::make_unique<PlayerSession>(
            playlist,
            [this](const MediaFile&) {
                players.push_back(std::make_shared<test::ScriptedPlayer>());
                return players.back();
            },
            nullptr, &recorder);
    }
    test::ScriptedPlayer& current() { return *players.back(); }

    std::vector<std::shared_ptr<test::ScriptedPlayer>> players;
    Recorder recorder;
};

TEST_F(PlayerSessionTest, FinishingStepsOnAndTheLastFileEndsThePlayer) {
    auto files = records({"a.mkv", "b.mkv"}, MediaTypeVideo);
    files[0]->position = 0.4;
    files[0]->defaultPreviewImage = Image{1, 1, {1, 2, 3, 255}};
    auto session = scripted(files);
    session->start();
    current().delegate->mediaPlayerFileLoaded();
    EXPECT_TRUE(current().playing);
    EXPECT_EQ(current().seeks, (std::vector<double>{0.4}));  // a video resumes
    current().delegate->mediaPlayerStateChanged(2);
    // Back to the start, with its own first picture.
    EXPECT_EQ(files[0]->position, 0.0);
    EXPECT_EQ(files[0]->previewImage, files[0]->defaultPreviewImage);
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(current().opened, files[1]);
    current().delegate->mediaPlayerFileLoaded();
    current().delegate->mediaPlayerStateChanged(2);
    EXPECT_EQ(recorder.dismissed, 1);
    EXPECT_EQ(recorder.loaded, (std::vector<std::string>{"a.mkv", "b.mkv"}));
}

TEST_F(PlayerSessionTest, NextAndPreviousWaitForTheLoadAndKeepThePlayingState) {
    auto files = records({"a.mp3", "b.mp3", "c.mp3"}, MediaTypeAudio);
    auto session = scripted(files);
    session->start();
    session->nextTrack();  // still loading: nothing
    EXPECT_EQ(players.size(), 1u);
    current().delegate->mediaPlayerFileLoaded();
    current().position_ = 0.25;
    session->pause();
    EXPECT_EQ(files[0]->position, 0.25);
    session->nextTrack();
    ASSERT_EQ(players.size(), 2u);
    current().delegate->mediaPlayerFileLoaded();
    EXPECT_FALSE(current().playing);  // paused before, paused after
    session->play();
    session->prevTrack();
    current().delegate->mediaPlayerFileLoaded();
    EXPECT_EQ(current().opened, files[0]);
    EXPECT_TRUE(current().playing);
    session->prevTrack();  // before the first: the player ends
    EXPECT_EQ(recorder.dismissed, 1);
}

TEST_F(PlayerSessionTest, AudioStartsAtZeroUnlessItsPositionIsRemembered) {
    auto files = records({"a.mp3"}, MediaTypeAudio);
    files[0]->position = 0.5;
    for (const bool remember : {false, true}) {
        Defaults::setBoolean("RememberPositionForAudioFilesPreference", remember);
        auto session = scripted(files);
        session->start();
        current().delegate->mediaPlayerFileLoaded();
        EXPECT_EQ(current().seeks.back(), remember ? 0.5 : 0.0);
    }
}

TEST_F(PlayerSessionTest, AFailedLoadSaysWhyAndKeepsTheResumePoint) {
    auto files = records({"broken.mkv", "b.mkv"}, MediaTypeVideo);
    files[0]->position = 0.7;
    auto session = scripted(files);
    session->start();
    current().delegate->mediaPlayerLoadingFailed();
    EXPECT_EQ(recorder.failures,
              (std::vector<std::string>{"Unable to load media file \"broken.mkv\""}));
    EXPECT_FALSE(session->mediaPlayer());
    session->nextTrack();
    EXPECT_EQ(files[0]->position, 0.7);
    EXPECT_EQ(current().opened, files[1]);
}

TEST_F(PlayerSessionTest, TenSecondStepsAreClampedFractions) {
    struct Case {
        double duration, from;
        bool forward;
        double to;
    };
    const Case cases[] = {{100, 0.5, true, 0.6},  {100, 0.5, false, 0.4}, {100, 0.05, false, 0},
                          {100, 0.95, true, 1.0}, {0, 0, false, 0},       {0, 0, true, 1.0}};
    for (const auto& c : cases) {
        auto session = scripted(records({"a.mkv"}, MediaTypeVideo));
        session->start();
        current().delegate->mediaPlayerFileLoaded();
        current().duration_ = c.duration;
        current().position_ = c.from;
        c.forward ? session->forward() : session->rewind();
        EXPECT_NEAR(current().seeks.back(), c.to, 1e-9) << c.duration << " " << c.from;
        EXPECT_TRUE(current().playing);
    }
}

TEST_F(PlayerSessionTest, TheVolumeGoesFromFileToFileAndEveryListenerHearsOfIt) {
    auto session = scripted(records({"a.mp3", "b.mp3"}, MediaTypeAudio));
    Recorder second;
    Recorder removed;
    session->addListener(&second);
    session->addListener(&removed);
    session->removeListener(&removed);
    session->setVolume(0.5f);  // before any back end exists
    session->start();
    EXPECT_EQ(current().volume, 0.5f);
    current().delegate->mediaPlayerFileLoaded();
    session->setVolume(2.0f);
    EXPECT_EQ(current().volume, 1.0f);
    session->setVolume(0.25f);
    session->nextTrack();
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(current().volume, 0.25f);
    EXPECT_EQ(recorder.volumes, (std::vector<float>{0.5f, 1.0f, 0.25f}));
    EXPECT_EQ(second.volumes, recorder.volumes);
    EXPECT_EQ(second.loaded, recorder.loaded);
    EXPECT_TRUE(removed.volumes.empty());
    EXPECT_TRUE(removed.loaded.empty());
}

// Real runs: the engine bridge with headless outputs.
class HeadlessOutputs : public PlayerOutputs {
  public:
    std::shared_ptr<AudioRender> createAudioRender() override {
        return std::make_shared<AudioGraph>(std::make_unique<NullAudioSink>());
    }
    std::shared_ptr<VideoRender> createVideoRender() override {
        return std::make_shared<NullVideoRender>();
    }
    std::shared_ptr<SubtitleRender> createSubtitleRender() override {
        return std::make_shared<NullSubtitleRender>();
    }
};

class PlayerSessionRunTest : public PlayerSessionTest {
  protected:
    void SetUp() override {
        PlayerSessionTest::SetUp();
        folder = test::scratchFolder("session-run");
        database = std::make_shared<Database>((folder / "Database.sqlite").string());
    }
    std::shared_ptr<MediaFile> analysed(const std::string& name) {
        const fs::path path = folder / name;
        fs::copy_file(test::mediaPath(name), path, fs::copy_options::skip_existing);
        auto file = std::make_shared<MediaFile>(database->mediaFileWithFilename(path.string()));
        analyzeMediaFile(path.string(), *file);
        database->updateMediaFile(*file);
        return file;
    }
    std::unique_ptr<PlayerSession> real(std::vector<std::shared_ptr<MediaFile>> files,
                                        int repeatMode = PlayList::RepeatNone) {
        auto playlist = std::make_shared<PlayList>(files, files.front(), repeatMode, false, true);
        return std::make_unique<PlayerSession>(
            playlist,
            [](const MediaFile&) {
                return MediaPlayer::create(std::make_shared<HeadlessOutputs>());
            },
            database, &recorder);
    }

    fs::path folder;
    std::shared_ptr<Database> database;
};

TEST_F(PlayerSessionRunTest, AThreeFileListPlaysThroughAndFinishes) {
    auto session = real({analysed("tagged.mp3"), analysed("track08.mp3"), analysed("adts.aac")});
    session->start();
    ASSERT_TRUE(processEventsUntil([&] { return recorder.dismissed == 1; }));
    EXPECT_EQ(recorder.loaded, (std::vector<std::string>{"tagged.mp3", "track08.mp3", "adts.aac"}));
}

TEST_F(PlayerSessionRunTest, RepeatOnePlaysTheSameFileAgain) {
    auto session = real({analysed("adts.aac"), analysed("tagged.mp3")}, PlayList::RepeatOne);
    session->start();
    ASSERT_TRUE(processEventsUntil([&] { return recorder.loaded.size() == 3; }));
    EXPECT_EQ(recorder.loaded, (std::vector<std::string>(3, "adts.aac")));
    session->dismiss();
}

TEST_F(PlayerSessionRunTest, AMovieStoppedHalfWayResumesThereWithItsPicture) {
    auto movie = analysed("sync_clip.mkv");
    ASSERT_EQ(movie->mediaType, MediaTypeVideo);
    {
        auto session = real({movie});
        session->start();
        ASSERT_TRUE(processEventsUntil(
            [&] { return session->mediaPlayer() && session->mediaPlayer()->position() > 0.3; }));
        session->dismiss();
        session->finishPendingWork();
    }
    EXPECT_EQ(recorder.previews, 1);
    const MediaFile stored = database->mediaFileWithFilename(movie->filename);
    EXPECT_GT(stored.position, 0.3);
    ASSERT_TRUE(stored.previewImage);
    EXPECT_EQ(stored.previewImage->width, 160);
    EXPECT_NE(stored.previewImage, stored.defaultPreviewImage);

    // Played again, it starts where it stopped; played to the end, it starts over next time.
    auto again = std::make_shared<MediaFile>(stored);
    auto session = real({again});
    recorder.positions.clear();
    session->start();
    ASSERT_TRUE(processEventsUntil([&] { return !recorder.positions.empty(); }));
    EXPECT_NEAR(recorder.positions.front(), stored.position, 0.1);
    ASSERT_TRUE(processEventsUntil([&] { return recorder.dismissed == 2; }));
    const MediaFile finished = database->mediaFileWithFilename(movie->filename);
    EXPECT_EQ(finished.position, 0.0);
    EXPECT_EQ(finished.previewImage, finished.defaultPreviewImage);
}

}  // namespace
}  // namespace lorvane
