// The player session: its state machine against a scripted back end, then real runs through the
// engine bridge with headless outputs and a real database.
#include "player/player_session.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "backends/av_media_player.h"
#include "backends/media_player.h"
#include "backends/player_outputs.h"
#include "library/database.h"
#include "library/media_analysis.h"
#include "output/audio_graph.h"
#include "output/null_audio_sink.h"
#include "output/null_video_render.h"
#include "platform/defaults.h"
#include "platform/preference_keys.h"
#include "subtitles/null_subtitle_render.h"
#include "support/gui_watchdog.h"
#include "support/headless_outputs.h"
#include "support/qt_arguments.h"
#include "support/qt_events.h"
#include "support/scripted_player.h"
#include "support/silent_server.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

using test::HeadlessOutputs;

namespace fs = std::filesystem;

using test::processEventsUntil;

// Turns each listener call into an entry in call order, so a test can compare a whole sequence at
// once and notice an extra call as well as a lost one. Nothing is cleared between sessions: a test
// that runs several of them against one recorder resets it, clears a list, or counts on from the
// earlier total.
class Recorder : public PlayerSessionListener {
  public:
    void fileLoaded(const MediaFile& file, int index, double) override {
        // The folder is dropped, so the same expectations fit the made-up records under /media/
        // and the real copies in a scratch folder.
        loaded.push_back(fs::path(file.filename).filename().string());
    }
    void loadFailed(const MediaFile&, const std::string& text) override {
        failures.push_back(text);
    }
    void previewSaved(const MediaFile&) override { ++previews; }
    void positionChanged(double position) override { positions.push_back(position); }
    void dismiss() override { ++dismissed; }
    void volumeChanged(float volume) override { volumes.push_back(volume); }
    void cueTrackChanged(const MediaFile& now, int track) override {
        cueTracks.push_back(track);
        // A missing title or artist becomes an empty text, so a file with neither is logged as " /
        // ".
        cueNames.push_back(now.title.value_or("") + " / " + now.artist.value_or(""));
    }
    void parametersChanged(const PlaybackParameters& parameters) override {
        // Each call adds an entry whichever parameter it was made for, so a test that compares
        // this list also counts the calls.
        speeds.push_back(parameters.speed);
    }

    std::vector<std::string> loaded;
    std::vector<std::string> failures;
    int previews = 0;
    int dismissed = 0;
    std::vector<double> positions;
    std::vector<float> volumes;
    std::vector<int> cueTracks;
    std::vector<std::string> cueNames;
    std::vector<double> speeds;
};

// Builds records for paths that need not exist. That works because scripted() switches off the
// playlist's check for missing files; a list made by real() would drop them as they are reached.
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

// Drives a session by hand: a test starts it, then plays the back end's part by calling the
// delegate of the newest scripted player. Each back end the session asks for is appended to
// `players`, so the size of that list tells whether the session stepped on to another file.
class PlayerSessionTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Preferences of our own, not the user's.
        // One folder per test process: ctest runs the tests of this suite side by side.
        setenv("XDG_CONFIG_HOME",
               test::scratchFolder("session-config-" + std::to_string(getpid())).c_str(), 1);
        // Both objects are function statics because the derived fixtures inherit this set-up and
        // it runs once for each suite, while a process may hold just one QCoreApplication. The
        // configuration folder is set first, before the application exists and before SetUp()
        // writes a preference.
        static test::QtArguments arguments;
        static QCoreApplication application(arguments.argc, arguments.argv);
    }
    void SetUp() override {
        // Preferences outlast a single test, and one test here ends with this one switched on, so
        // it is put back before each.
        Defaults::setBoolean("RememberPositionForAudioFilesPreference", false);
    }

    // A session over `files` whose back ends are scripted.
    std::unique_ptr<PlayerSession> scripted(std::vector<std::shared_ptr<MediaFile>> files,
                                            int repeatMode = PlayList::RepeatNone) {
        // Playing starts at the first record, so `files` must not be empty. The two false
        // arguments turn off shuffling and the check for missing files.
        auto playlist = std::make_shared<PlayList>(files, files.front(), repeatMode, false, false);
        // The session gets no database here, so what it stores can be read from the records
        // themselves. The recorder is lent as a plain pointer; as a member of the fixture it
        // outlives a session held in a test's local variable.
        return std::make_unique<PlayerSession>(
            playlist,
            [this](const MediaFile&) {
                // The player joins the list before it is configured and before the session
                // receives it, so whatever `configure` sets is already in place at the session's
                // first call.
                players.push_back(std::make_shared<test::ScriptedPlayer>());
                if (configure) {
                    configure(*players.back());
                }
                return players.back();
            },
            nullptr, &recorder);
    }
    // The newest back end, whichever session asked for it. There is none until a session has
    // started, and after a step to another file the same call names a different player.
    test::ScriptedPlayer& current() { return *players.back(); }

    // Shared with the sessions, so a player can still be inspected after its session has let go of
    // it.
    std::vector<std::shared_ptr<test::ScriptedPlayer>> players;
    Recorder recorder;
    // Empty unless a test sets it; it then applies to each back end made afterwards.
    std::function<void(test::ScriptedPlayer&)> configure;
};

// A film's forced track (signs, foreign lines) shows when the viewer chose no subtitles and it is
// in the language of the sound; a choice of a track always wins.
TEST_F(PlayerSessionTest, AForcedTrackShowsWhenNoneIsChosen) {
    struct Case {
        int stored;
        const char* sound;
        int shown;
    };
    // A stored -1 stands for no subtitles. With English sound, written "eng" or "en", the forced
    // track 2 shows; German sound and sound of unknown language find no forced match and stay at
    // -1; a stored 0 shows track 0 although the forced track would match.
    for (const Case c : {Case{-1, "eng", 2}, Case{-1, "en", 2}, Case{-1, "ger", -1},
                         Case{-1, "", -1}, Case{0, "eng", 0}}) {
        SCOPED_TRACE(testing::Message() << c.stored << " " << c.sound);
        configure = [&](test::ScriptedPlayer& player) {
            // The forced flag is the third field, carried by track 2 alone. The French track
            // merely has the word as its title.
            player.audioDescriptions = {{c.sound, ""}};
            player.subtitleDescriptions = {
                {"eng", "Full"}, {"fre", "Forced"}, {"eng", "Signs", true}};
        };
        auto files = records({"film.mkv"}, MediaTypeVideo);
        files[0]->subtitleStream = c.stored;
        auto session = scripted(files);
        session->start();
        current().delegate->mediaPlayerFileLoaded();
        EXPECT_EQ(current().subtitle, c.shown);
        EXPECT_EQ(files[0]->subtitleStream, c.stored) << "the choice stored stays the viewer's";
    }
}

TEST_F(PlayerSessionTest, FinishingStepsOnAndTheLastFileEndsThePlayer) {
    auto files = records({"a.mkv", "b.mkv"}, MediaTypeVideo);
    files[0]->position = 0.4;
    // records() leaves the preview unset, so a picture is needed here for the later comparison to
    // show that the default was copied over it.
    files[0]->defaultPreviewImage = Image{1, 1, {1, 2, 3, 255}};
    auto session = scripted(files);
    session->start();
    current().delegate->mediaPlayerFileLoaded();
    EXPECT_TRUE(current().playing);
    EXPECT_EQ(current().seeks, (std::vector<double>{0.4}));  // a video resumes
    // The step to the next file happens inside this call: the second player is expected a few
    // lines on, without any events being processed.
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
    // From here on the same nextTrack() that did nothing above makes a second player; the report
    // of a finished load is what opens the way.
    current().delegate->mediaPlayerFileLoaded();
    current().position_ = 0.25;
    session->pause();
    // Pausing writes the place reached to the record at once, without waiting for the file to be
    // left.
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
    // Both rounds use the same record, in this order on purpose: the second can resume at 0.5 only
    // if the first, which started at zero, left the stored position alone.
    for (const bool remember : {false, true}) {
        Defaults::setBoolean("RememberPositionForAudioFilesPreference", remember);
        auto session = scripted(files);
        session->start();
        current().delegate->mediaPlayerFileLoaded();
        // A seek is expected even when the start is zero; with none, back() would have no element
        // to read.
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
    // The failed back end is let go but the session stays usable. Unlike during a load,
    // nextTrack() works now, and leaving the file does not overwrite its 0.7 with a position that
    // was not reached.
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
    // Ten seconds of 100 are 0.1, so 0.5 becomes 0.6 or 0.4, while 0.05 - 0.1 is held at 0 and
    // 0.95 + 0.1 at 1. With a duration of 0 there is no usable fraction: back gives 0 and forward
    // gives 1.
    const Case cases[] = {{100, 0.5, true, 0.6},  {100, 0.5, false, 0.4}, {100, 0.05, false, 0},
                          {100, 0.95, true, 1.0}, {0, 0, false, 0},       {0, 0, true, 1.0}};
    for (const auto& c : cases) {
        auto session = scripted(records({"a.mkv"}, MediaTypeVideo));
        session->start();
        current().delegate->mediaPlayerFileLoaded();
        // The player's own duration counts, not the record's, which is 100 throughout: by the
        // record, a forward step from 0 would land on 0.1 instead of the 1.0 expected in the last
        // case.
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
    // The cap is 1.5, above full volume, and listeners are told the capped value rather than the
    // 2.0 asked for.
    EXPECT_EQ(current().volume, 1.5f);
    session->setVolume(0.25f);
    session->nextTrack();
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(current().volume, 0.25f);
    // One entry for each setVolume() call, the one before start() included. Handing the volume to
    // the second file's back end is not reported as a change.
    EXPECT_EQ(recorder.volumes, (std::vector<float>{0.5f, 1.5f, 0.25f}));
    EXPECT_EQ(second.volumes, recorder.volumes);
    EXPECT_EQ(second.loaded, recorder.loaded);
    EXPECT_TRUE(removed.volumes.empty());
    EXPECT_TRUE(removed.loaded.empty());
}

// Ten-percent steps up and back land on 1 exactly; the range holds; the next file plays at the
// speed reached.
TEST_F(PlayerSessionTest, TheSpeedStaysInItsRangeAndGoesFromFileToFile) {
    auto session = scripted(records({"a.mp3", "b.mp3"}, MediaTypeAudio));
    session->setSpeed(2.0);  // before any back end exists
    session->start();
    EXPECT_EQ(current().parameters.speed, 2.0);
    current().delegate->mediaPlayerFileLoaded();
    // Out of range values go to the nearest limit, 100 to 4.0 and 0.01 to 0.25, while a value that
    // is not a number falls back to 1.0. The comparison below is exact, so a speed that came out a
    // rounding error away from 1 would fail.
    const std::pair<double, double> cases[] = {{1.1, 1.1},   {1.1 / 1.1, 1.0},    {100, 4.0},
                                               {0.01, 0.25}, {std::nan(""), 1.0}, {1.5, 1.5}};
    for (const auto& [asked, played] : cases) {
        session->setSpeed(asked);
        EXPECT_EQ(current().parameters.speed, played) << asked;
    }
    session->nextTrack();
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(current().parameters.speed, 1.5);
    // 2.0 from before the start, then the six cases as played, not as asked. The step to the
    // second file passes the speed on without another report.
    EXPECT_EQ(recorder.speeds, (std::vector<double>{2.0, 1.1, 1.0, 4.0, 0.25, 1.0, 1.5}));
}

// Each file keeps its own delays; the command line's stand in for every file's without being
// stored.
TEST_F(PlayerSessionTest, DelaysAreStoredWithTheirFileAndOverridesAreNot) {
    auto files = records({"a.mkv", "b.mkv"}, MediaTypeVideo);
    files[1]->audioDelay = -0.15;
    files[1]->subtitleDelay = 2.0;
    auto session = scripted(files);
    session->start();
    current().delegate->mediaPlayerFileLoaded();
    // Plain additions of 0.05 in doubles give 0.15000000000000002, yet exactly 0.15 is expected
    // below, so the session has to round the delay it is given. Otherwise repeated key presses
    // would drift and miss zero on the way back.
    for (int step = 0; step < 3; ++step) {
        session->setAudioDelay(session->parameters().audioDelay + 0.05);
    }
    session->setSubtitleDelay(-0.1);
    EXPECT_EQ(current().parameters.audioDelay, 0.15);
    EXPECT_EQ(files[0]->audioDelay, 0.15);
    EXPECT_EQ(files[0]->subtitleDelay, -0.1);
    session->setAudioDelay(500);
    // Delays are limited as well: 500 is stored as 60, so the record holds what is played and not
    // what was asked.
    EXPECT_EQ(files[0]->audioDelay, 60.0);
    session->nextTrack();
    // The second file's delays reach its back end before any load is reported, and nothing of the
    // first file's 60 carries over.
    EXPECT_EQ(current().parameters.audioDelay, -0.15);
    EXPECT_EQ(current().parameters.subtitleDelay, 2.0);

    // current() now means this session's player, though the first session is still alive. The
    // empty second override leaves the subtitle delay to the record, and the 0.3 is expected at
    // the back end while the record keeps 0.
    auto overridden = scripted(records({"c.mkv"}, MediaTypeVideo));
    overridden->setDelayOverrides(0.3, std::nullopt);
    overridden->start();
    EXPECT_EQ(current().parameters.audioDelay, 0.3);
    EXPECT_EQ(current().parameters.subtitleDelay, 0.0);
    EXPECT_EQ(overridden->playlist()->currentItem()->audioDelay, 0.0);
}

// A back end whose file has tracks in three languages.
struct DubbedPlayer : test::ScriptedPlayer {
    // The order matters: the record stores a track as its index in this list, so German is 0,
    // English 1 and French 2. In the subtitle list below, English is 0 and Spanish 1.
    std::vector<StreamDescription> audioTrackDescriptions() override {
        return {{"ger", ""}, {"eng", ""}, {"fre", ""}};
    }
    std::vector<StreamDescription> subtitleStreamDescriptions() override {
        return {{"eng", ""}, {"spa", ""}};
    }
};

// The preferred languages choose a video's tracks until the person chose some: then theirs stay.
TEST_F(PlayerSessionTest, PreferredLanguagesChooseUntilThePersonHasChosen) {
    auto files = records({"new.mkv", "chosen.mkv"}, MediaTypeVideo);
    files[1]->tracksChosen = true;
    // Built by hand because scripted() would make plain scripted players without these tracks. The
    // session also runs without a listener here.
    auto playlist = std::make_shared<PlayList>(files, files.front(), 0, false, false);
    std::vector<std::shared_ptr<DubbedPlayer>> made;
    PlayerSession session(
        playlist,
        [&](const MediaFile&) {
            made.push_back(std::make_shared<DubbedPlayer>());
            return made.back();
        },
        nullptr, nullptr);
    // The order of the preferences beats the order of the tracks: "fr" comes first and finds "fre"
    // at index 2, although "en" would match the earlier index 1. Two-letter codes match
    // three-letter ones, so "es" finds "spa".
    session.setLanguageOverrides("fr,en", "es");
    session.start();
    made.back()->delegate->mediaPlayerFileLoaded();
    EXPECT_EQ(files[0]->audioTrack, 2);
    EXPECT_EQ(files[0]->subtitleStream, 1);
    // A choice made from the preferences does not count as the person's; setting a track through
    // the session does, and marks the record.
    EXPECT_FALSE(files[0]->tracksChosen);
    session.setCurrentAudioTrack(1);
    EXPECT_TRUE(files[0]->tracksChosen);
    session.nextTrack();
    made.back()->delegate->mediaPlayerFileLoaded();
    // By the preferences this file would get tracks 2 and 1, as the first one did; its mark keeps
    // the stored 0 and 0.
    EXPECT_EQ(files[1]->audioTrack, 0) << "a stored choice wins";
    EXPECT_EQ(files[1]->subtitleStream, 0);
}

// The command line's gains are heard until the equalizer pane stores others; every back end gets
// the whole set of parameters, the next file too.
TEST_F(PlayerSessionTest, GivenGainsHoldUntilTheStoredPreferenceChanges) {
    const std::vector<float> flat(10, 0.0f);
    const std::vector<float> jazz = {0, 0, 0, 3.6f, 3.6f, 3.6f, 0, 2.4f, 4.8f, 4.8f};
    const std::vector<float> loud(10, 6.0f);
    // The stored gains must differ from the given ones, or the checks could not tell which of the
    // two is being played.
    Defaults::setFloatList(kEqualizerGainsPreference, flat);
    auto session = scripted(records({"a.mp3", "b.mp3", "c.mp3"}, MediaTypeAudio));
    session->setEqualizerGains(jazz);
    session->start();
    EXPECT_EQ(current().parameters.equalizerGains, jazz);
    current().delegate->mediaPlayerFileLoaded();
    session->nextTrack();
    EXPECT_EQ(current().parameters.equalizerGains, jazz) << "the next file keeps them";

    Defaults::setFloatList(kEqualizerGainsPreference, loud);
    // Storing the preference is not enough by itself; this call makes the session compare it with
    // what it knew and drop the given gains.
    session->updateEqualizerGains();
    EXPECT_EQ(current().parameters.equalizerGains, loud);
    current().delegate->mediaPlayerFileLoaded();
    session->nextTrack();
    EXPECT_EQ(current().parameters.equalizerGains, loud) << "the preference, from now on";
    // Puts the flat gains back for tests that run later in the same process.
    Defaults::setFloatList(kEqualizerGainsPreference, flat);
}

// A network source that drops in the middle is a failure: the place reached stays the resume
// point, the user is told, and the list does not step on by itself.
TEST_F(PlayerSessionTest, AFailureWhilePlayingKeepsTheResumePointAndTheList) {
    auto files = records({"a.mkv", "b.mkv"}, MediaTypeVideo);
    files[0]->position = 0.1;
    auto session = scripted(files);
    session->start();
    current().delegate->mediaPlayerFileLoaded();
    current().position_ = 0.6;
    // The same report as for a file that cannot be opened, but here the load had finished, so the
    // place reached, 0.6, replaces the stored 0.1 instead of being ignored.
    current().delegate->mediaPlayerLoadingFailed();
    EXPECT_EQ(files[0]->position, 0.6);
    EXPECT_EQ(recorder.failures.size(), 1u);
    EXPECT_EQ(players.size(), 1u);
    EXPECT_EQ(session->currentItem(), files[0]);
    EXPECT_EQ(recorder.dismissed, 0);
    EXPECT_FALSE(session->mediaPlayer());
}

// Leaving the player while the preview of a network stream is being captured from a server that
// stopped answering: nothing waits for it, and the capture lets go of the server.
TEST_F(PlayerSessionTest, LeavingNeverWaitsForAPreviewOfASilentStream) {
    test::SilentServer server;
    const fs::path stream = test::scratchFolder("session-silent") / "Silent.stream";
    // The temporary stream is closed at the end of this statement, so the address is on disk
    // before the session reads the file.
    std::ofstream(stream) << server.url("/live.ts") << "\n";
    auto files = records({"x"}, MediaTypeVideo);
    files[0]->filename = stream.string();
    test::GuiWatchdog watchdog;
    {
        auto session = scripted(files);
        session->start();
        current().delegate->mediaPlayerFileLoaded();
        // Leaves the film in the middle, so that dismissing it has a place to capture a preview
        // of.
        current().position_ = 0.5;
        session->dismiss();
        // Waits for the connection while the session is still alive. Destroying it earlier could
        // end the capture before it reached the server, and the hang-up awaited below would then
        // not come.
        ASSERT_TRUE(processEventsUntil([&] { return server.connections() > 0; }));
    }
    ASSERT_TRUE(processEventsUntil([&] { return server.hangUps() > 0; }));
    EXPECT_LT(watchdog.longestGap(), test::GuiWatchdog::kFrozen);
    EXPECT_EQ(recorder.previews, 0);
}

// Runs sessions with real back ends over copies of the test media and a database, so a test can
// read back what was stored rather than what the session holds in memory.
class PlayerSessionRunTest : public PlayerSessionTest {
  protected:
    void SetUp() override {
        PlayerSessionTest::SetUp();
        folder = test::scratchFolder("session-run");
        database = std::make_shared<Database>((folder / "Database.sqlite").string());
    }
    std::shared_ptr<MediaFile> analysed(const std::string& name) {
        const fs::path path = folder / name;
        // An existing copy is kept because some tests ask for the same file twice; without the
        // option the second copy would throw.
        fs::copy_file(test::mediaPath(name), path, fs::copy_options::skip_existing);
        auto file = std::make_shared<MediaFile>(database->mediaFileWithFilename(path.string()));
        analyzeMediaFile(path.string(), *file);
        database->updateMediaFile(*file);
        return file;
    }
    std::unique_ptr<PlayerSession> real(std::vector<std::shared_ptr<MediaFile>> files,
                                        int repeatMode = PlayList::RepeatNone,
                                        bool systemPlayer = false) {
        // The last argument turns on the check for missing files, so each record must point to
        // something on disk.
        auto playlist = std::make_shared<PlayList>(files, files.front(), repeatMode, false, true);
        // The factory takes `systemPlayer` by value, since the session calls it after this
        // function has returned, again for each file. Each back end gets outputs of its own.
        return std::make_unique<PlayerSession>(
            playlist,
            [systemPlayer](const MediaFile&) -> std::shared_ptr<MediaPlayerProtocol> {
                const auto outputs = std::make_shared<HeadlessOutputs>();
                if (systemPlayer) {
                    return AVMediaPlayer::create(outputs);
                }
                return MediaPlayer::create(outputs);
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

// A song split by a CUE sheet, embedded or beside it, plays as its tracks: Next and Previous
// step through them and then on to the next file, each named with its own title and performer.
TEST_F(PlayerSessionRunTest, CueAlbumsStepThroughTheirTracks) {
    for (const char* album : {"cue_album.flac", "cue_album.wav"}) {
        SCOPED_TRACE(album);
        // The fixture's recorder still holds the entries of the first album, and the waits below
        // would be satisfied by them at once.
        recorder = Recorder();
        // This album has its sheet beside it, so the sheet must be in the folder before the album
        // is analysed and opened.
        if (std::string(album) == "cue_album.wav") {
            fs::copy_file(test::mediaPath("cue_album.cue"), folder / "cue_album.cue",
                          fs::copy_options::skip_existing);
        }
        auto session = real({analysed(album), analysed("tagged.mp3")});
        session->start();
        ASSERT_TRUE(processEventsUntil([&] { return !recorder.cueTracks.empty(); }));
        // Paused, the position stays where a step puts it, so it can be compared with the start of
        // a track.
        session->pause();
        // The back end reports a fraction of the file; multiplied by the duration it gives
        // seconds, in which the tracks start at 0, 2 and 4.
        const auto position = [&] {
            return session->mediaPlayer()->position() * session->mediaPlayer()->duration();
        };
        EXPECT_EQ(session->nowPlaying().title, "Eins");
        EXPECT_EQ(session->nowPlaying().albumTrackNumber, 1);
        EXPECT_EQ(session->nowPlaying().albumTrackCount, 3);
        session->nextTrack();
        session->nextTrack();
        // The name changes with the step itself, while the seek finishes later; that is why the
        // name is checked at once and the position is waited for.
        EXPECT_EQ(session->nowPlaying().artist, "Björk");
        ASSERT_TRUE(processEventsUntil([&] { return std::abs(position() - 4.0) < 0.2; }));
        session->prevTrack();
        ASSERT_TRUE(processEventsUntil([&] { return std::abs(position() - 2.0) < 0.2; }));
        // Counted from 0, so the second track is 1, whereas albumTrackNumber above counts from 1.
        EXPECT_EQ(session->cueTrack(), 1);
        EXPECT_EQ(recorder.cueNames, (std::vector<std::string>{"Eins / Die Ärzte", "Zwei / Zoë",
                                                               "Drei / Björk", "Zwei / Zoë"}));
        // Past the last track is the next file.
        session->nextTrack();
        // The step before this one reached the last track, index 2; this one leaves the album for
        // the next file.
        session->nextTrack();
        ASSERT_TRUE(processEventsUntil([&] { return recorder.loaded.size() == 2; }));
        EXPECT_EQ(recorder.loaded.back(), "tagged.mp3");
        EXPECT_EQ(session->cueAlbum(), std::nullopt);
        session->dismiss();
    }
}

TEST_F(PlayerSessionRunTest, RepeatOnePlaysTheSameFileAgain) {
    auto session = real({analysed("adts.aac"), analysed("tagged.mp3")}, PlayList::RepeatOne);
    session->start();
    // Two repeats after the first run are enough to show the rule. The list would go on without
    // end, so the session is dismissed by hand.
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
        // Waits for the preview to be captured and stored, so the checks below need no event loop.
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
    // Drops the first run's positions, so that front() is the first place reported by this one.
    recorder.positions.clear();
    session->start();
    ASSERT_TRUE(processEventsUntil([&] { return !recorder.positions.empty(); }));
    EXPECT_NEAR(recorder.positions.front(), stored.position, 0.1);
    // The second dismissal: leaving the first session by hand was already counted, and reaching
    // the end of the film gives the other.
    ASSERT_TRUE(processEventsUntil([&] { return recorder.dismissed == 2; }));
    const MediaFile finished = database->mediaFileWithFilename(movie->filename);
    EXPECT_EQ(finished.position, 0.0);
    EXPECT_EQ(finished.previewImage, finished.defaultPreviewImage);
}

// A named pipe handed over opens only once someone writes to it: it is refused at once, with
// the alert, and nothing waits on it.
TEST_F(PlayerSessionRunTest, ANamedPipeIsRefusedWithoutWaiting) {
    const fs::path pipe = folder / "film.mkv";
    // A pipe left by an earlier run would make mkfifo() fail.
    fs::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto file = std::make_shared<MediaFile>();
    file->filename = pipe.string();
    file->mediaType = MediaTypeVideo;
    // Should anything open it after all, a writer comes in the end, so that the test fails
    // instead of hanging.
    std::mutex lock;
    std::condition_variable signal;
    bool over = false;
    std::thread writer([&] {
        std::unique_lock guard(lock);
        // Returns false only when 20 seconds pass without `over` being set. Opening for writing
        // without blocking then releases a reader stuck in its own open, and fails at once if
        // there is none, so this thread cannot hang either.
        if (!signal.wait_for(guard, std::chrono::seconds(20), [&] { return over; })) {
            ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
        }
    });
    test::GuiWatchdog watchdog;
    {
        auto session = real({file});
        session->start();
        ASSERT_TRUE(processEventsUntil([&] { return !recorder.failures.empty(); }));
    }
    // Lets the watchdog beat several times first, so that its longest gap rests on real
    // measurements.
    ASSERT_TRUE(processEventsUntil([&] { return watchdog.beats() > 10; }));
    EXPECT_LT(watchdog.longestGap(), test::GuiWatchdog::kFrozen);
    {
        // Set under the lock, so the writer cannot miss it between testing the flag and going to
        // sleep. It must then be joined before the mutex and the signal go out of scope.
        std::lock_guard guard(lock);
        over = true;
    }
    signal.notify_all();
    writer.join();
}

// Reopening a film whose dubbed track was chosen: the stored track and position are restored
// before it plays, on either back end, and the main thread never stops for it.
class PlayerSessionReopenTest : public PlayerSessionRunTest,
                                public testing::WithParamInterface<bool> {};

TEST_P(PlayerSessionReopenTest, AStoredTrackAndPositionComeBackWithoutFreezing) {
    const bool systemPlayer = GetParam();
    auto movie = analysed("dubbed_film.mp4");
    ASSERT_EQ(movie->mediaType, MediaTypeVideo);
    test::GuiWatchdog watchdog;
    {
        auto session = real({movie}, PlayList::RepeatNone, systemPlayer);
        session->start();
        ASSERT_TRUE(processEventsUntil([&] { return session->isFileLoaded(); }));
        ASSERT_EQ(session->mediaPlayer()->audioTrackCount(), 2u);
        session->setCurrentAudioTrack(1);
        session->jumpTo(0.4);
        // Past 0.45, not just 0.4, so the film is known to have played on from the place it jumped
        // to.
        ASSERT_TRUE(processEventsUntil(
            [&] { return session->mediaPlayer() && session->mediaPlayer()->position() > 0.45; }));
        session->dismiss();
    }
    const MediaFile stored = database->mediaFileWithFilename(movie->filename);
    EXPECT_EQ(stored.audioTrack, 1);
    EXPECT_GT(stored.position, 0.4);

    // The second visit reopens what the first one stored, so a track or position lost while
    // leaving a resumed film shows up as well.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        auto again = std::make_shared<MediaFile>(database->mediaFileWithFilename(movie->filename));
        // Read before the start, because the session writes new positions into the same record
        // while it plays.
        const double resume = again->position;
        EXPECT_EQ(again->audioTrack, 1);
        auto session = real({again}, PlayList::RepeatNone, systemPlayer);
        recorder.positions.clear();
        session->start();
        ASSERT_TRUE(processEventsUntil([&] {
            return session->isFileLoaded() && session->mediaPlayer()->isPlaying() &&
                   !recorder.positions.empty();
        }));
        EXPECT_EQ(session->mediaPlayer()->currentAudioTrack(), 1u);
        EXPECT_NEAR(recorder.positions.front(), resume, 0.1);
        // A change of track (paused, as the track list does it) and a seek answer as well.
        session->pause();
        session->setCurrentAudioTrack(0);
        session->jumpTo(0.2);
        session->play();
        ASSERT_TRUE(processEventsUntil([&] {
            // The upper bound matters on the first visit, where the film resumed beyond 0.4: a
            // position still there means the seek has not taken effect.
            const double at = session->mediaPlayer()->position();
            return at > 0.2 && at < 0.4;
        }));
        EXPECT_EQ(session->mediaPlayer()->currentAudioTrack(), 0u);
        // Back to the dubbed track, which the next visit expects to find stored.
        session->setCurrentAudioTrack(1);
        session->dismiss();
    }
    EXPECT_LT(watchdog.longestGap(), test::GuiWatchdog::kFrozen);
}

// Runs the test once with each value and names the runs after the back end instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Backends, PlayerSessionReopenTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "SystemPlayer" : "Engine";
                         });

// Every movie left after it showed a picture keeps a preview of that place, on both back ends,
// even when the screen goes away at once (as it does when the player is closed); reopened and
// left again before anything could be captured, it keeps the preview it had.
TEST_F(PlayerSessionRunTest, EveryMovieLeftAfterItsFirstPictureKeepsAPreview) {
    struct Case {
        const char* name;
        bool system;
    };
    for (const Case& c : {Case{"movie_1080p.mp4", false}, Case{"movie_1080p.mp4", true},
                          Case{"phone_rotated_90.mov", true}, Case{"sync_clip.mkv", false}}) {
        SCOPED_TRACE(testing::Message() << c.name << (c.system ? " on the system player" : ""));
        auto movie = analysed(c.name);
        ASSERT_EQ(movie->mediaType, MediaTypeVideo);
        // Reads the database anew at each call, so a wait on it sees the preview when it is stored
        // and not the record held in memory.
        const auto stored = [&] { return database->mediaFileWithFilename(movie->filename); };
        const auto hasPreview = [&] {
            const MediaFile file = stored();
            return file.previewImage && file.previewImage != file.defaultPreviewImage;
        };
        {
            auto session = real({movie}, PlayList::RepeatNone, c.system);
            session->start();
            ASSERT_TRUE(processEventsUntil([&] {
                return session->mediaPlayer() && session->mediaPlayer()->position() > 0.2;
            }));
            // Unlike the test above, nothing waits for pending work here: the session is destroyed
            // right away, and the capture has to finish without it.
            session->dismiss();
        }
        ASSERT_TRUE(processEventsUntil(hasPreview));
        EXPECT_EQ(stored().previewImage->width, 160);
        EXPECT_GT(stored().position, 0.2);
        const auto preview = stored().previewImage;

        // Reopened and left at once, before the back end loaded.
        auto again = std::make_shared<MediaFile>(stored());
        {
            auto session = real({again}, PlayList::RepeatNone, c.system);
            session->start();
            session->dismiss();
            // Any late write has landed after this call, so the comparison below would notice a
            // preview that was replaced or cleared.
            session->finishPendingWork();
        }
        EXPECT_EQ(stored().previewImage, preview);
    }
}

}  // namespace
}  // namespace lorvane
