// The player screen on the offscreen platform, with a back end that the test drives and a plain
// widget for the video.
#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "fake_screen_player.h"
#include "platform/alert_width.h"
#include "platform/defaults.h"
#include "platform/images.h"
#include "player/mpris_metadata.h"
#include "player/screens/cover_view.h"
#include "player/screens/equalizer_slider_view.h"
#include "player/screens/equalizer_view.h"
#include "player/screens/marquee_label.h"
#include "player/screens/media_player_controller.h"
#include "player/screens/play_list_view.h"
#include "player/screens/position_slider.h"
#include "player/screens/selection_list.h"
#include "player/screens/selection_rows.h"
#include "player/track_names.h"
#include "support/test_media.h"
#include "subtitles/subtitle_style.h"
#include "support/qt_events.h"

namespace lorvane {
namespace {

using test::FakeScreenPlayer;

// A record of an empty file in a folder of the test: the playlist drops files that are gone.
std::shared_ptr<MediaFile> record(const std::string& name, int type, double duration) {
    // The folder is static, so every record of the test program lands in the same place and it is
    // removed only at exit. Two calls with the same name give two records with one path, which the
    // playlist test relies on for its twin.
    static QTemporaryDir folder;
    auto file = std::make_shared<MediaFile>();
    file->filename = (folder.path() + "/" + QString::fromStdString(name)).toStdString();
    // Opening for writing creates the file, or empties one already there. The temporary QFile
    // closes it again at the end of the statement.
    QFile(QString::fromStdString(file->filename)).open(QIODevice::WriteOnly);
    file->mediaType = type;
    file->duration = duration;
    return file;
}

QString plain(const QString& richText) {
    // The texts come as HTML. Going through a document drops the tags, so a test can compare the
    // words a user reads and leave the styling aside.
    QTextDocument document;
    document.setHtml(richText);
    return document.toPlainText();
}

// Builds a fresh screen for each test, with its settings in a temporary folder. A test sets
// `configure` first if the back end needs tracks or a duration, then calls open(), which makes the
// screen ask the factory for a back end and reports the file as loaded. From there the test acts
// in two ways: as the user, through key() and mouse events on the widgets, and as the engine,
// through `player->delegate`. It reads the outcome from the fake, the widgets, the records and the
// stored preferences.
class PlayerScreenTest : public testing::Test {
  protected:
    // One test calls this a second time by hand to make a new screen. As `config_` is a member and
    // is not made anew, the settings stored by the first screen are still there for the second.
    void SetUp() override {
        ASSERT_TRUE(config_.isValid());
        // This has to come before the controller is made and before any preference is read, or the
        // test would work on the settings of the user who runs it.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
        MediaPlayerController::Environment environment;
        // Runs whenever the screen wants a back end. `player` then points at the newest fake, so a
        // pointer or a count taken from an earlier one says nothing about the file now open.
        // configure() is applied before the screen gets the object, so the screen sees the tracks
        // and duration from the start.
        environment.backends = [this](const MediaFile&) {
            player = std::make_shared<FakeScreenPlayer>();
            configure(*player);
            return player;
        };
        // A video view laid out as the real one: a line of subtitles at the bottom of its layout.
        environment.createVideoView = [](QWidget* parent) {
            auto* view = new QWidget(parent);
            auto* layout = new QVBoxLayout(view);
            // With no margins and the stretch above it, the label's lower edge sits exactly on the
            // lower edge of the layout. The subtitle test measures that edge, so default margins
            // here would shift its numbers.
            layout->setContentsMargins(0, 0, 0, 0);
            auto* subtitle = new QLabel("A line of subtitles", view);
            subtitle->setObjectName("subtitle");
            subtitle->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            layout->addStretch(1);
            layout->addWidget(subtitle);
            return view;
        };
        environment.remoteControl = false;
        screen = std::make_unique<MediaPlayerController>(std::move(environment));
        screen->resize(900, 600);
        // Qt calls a child visible only when its ancestors are shown too, so without this the
        // isVisible() checks in the tests would fail.
        screen->show();
    }

    // Presents the files starting with the first, then plays the engine's part by reporting the
    // load at once. An assertion that fails in here ends this helper only, not the test that
    // called it. It can be called again in the same test: the screen is reused and `player`
    // changes to the new back end.
    void open(std::vector<std::shared_ptr<MediaFile>> files, int repeat = 0, bool shuffle = false) {
        files_ = files;
        screen->present(files, files.front(), repeat, shuffle);
        ASSERT_TRUE(player);
        player->delegate->mediaPlayerFileLoaded();
    }

    // Finds a button by its object name. An unknown name gives null, and image() and the tests use
    // the result without a check, so the names written in the tests must match those the control
    // view sets.
    QToolButton* button(const char* name) const {
        return screen->controlView()->findChild<QToolButton*>(name);
    }
    // Reads the artwork's name from a dynamic property of the button, so the tests compare names
    // and need no pixels.
    QString image(const char* name) const { return button(name)->property("image").toString(); }
    // QSettings builds this path from the folder given to setPath(), the organization name and the
    // application name, so the test program must run with both set to "lorvane".
    QString iniPath() const { return config_.path() + "/lorvane/lorvane.ini"; }
    // A file that can't be opened reads as empty, which makes "nothing stored yet" an ordinary
    // value to compare.
    QByteArray ini() const {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Sends the key straight to the screen, whichever widget has the focus. The test of the Tab
    // order sends its keys to the window instead, because there the focus matters.
    void key(int key) { QTest::keyClick(screen.get(), static_cast<Qt::Key>(key)); }

    // Members are destroyed from the last to the first. The screen therefore goes before `player`,
    // `configure` and this folder, which its back-end factory and its settings use.
    QTemporaryDir config_;
    // Called by the factory for each new back end, so a change takes effect only for files opened
    // after it.
    std::function<void(FakeScreenPlayer&)> configure = [](FakeScreenPlayer&) {};
    std::shared_ptr<FakeScreenPlayer> player;
    std::unique_ptr<MediaPlayerController> screen;
    // Holds the records of the latest open() for the rest of the test.
    std::vector<std::shared_ptr<MediaFile>> files_;
};

TEST(PlayerScreenTexts, TimeLabel) {
    struct Case {
        double position;
        float length;
        const char* text;
    };
    // Position and length are rounded to whole seconds before they are split. 0.25 of 7322 s is
    // 1830.5 s, which rounds up to 1831 s and reads 00:30:31. A length of 0 gives zeros on both
    // sides.
    const Case cases[] = {
        {0, 0, "00:00:00/00:00:00"},
        {0.5, 3599.6f, "00:30:00/01:00:00"},  // the rounded seconds carry into the hour
        {1.0, 59.5f, "00:01:00/00:01:00"},
        {0.25, 7322, "00:30:31/02:02:02"},
        {1.0, 45296, "12:34:56/12:34:56"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(MediaPlayerControlView::timeText(each.position, each.length), each.text)
            << each.position << " of " << each.length;
    }
}

TEST(PlayerScreenTexts, TrackLabel) {
    // The word "of" sits in a span of its own, so the visible words and the markup are checked
    // apart. Track 0 reads as unknown, and a total of 0 leaves the number alone.
    EXPECT_EQ(plain(MediaPlayerControlView::trackText(3, 12)), "3 of 12");
    EXPECT_TRUE(MediaPlayerControlView::trackText(3, 12).contains(">of</span>"));
    EXPECT_EQ(plain(MediaPlayerControlView::trackText(10, 100)), "10 of 100");
    EXPECT_TRUE(MediaPlayerControlView::trackText(10, 100).contains(">of</span>"));
    EXPECT_EQ(plain(MediaPlayerControlView::trackText(0, 12)), "Unknown track");
    EXPECT_EQ(plain(MediaPlayerControlView::trackText(5, 0)), "5");
}

TEST(PlayerScreenTexts, ArtworkIsCompiledIn) {
    for (const char* name :
         {"PlayButton", "PauseButton", "BackButton", "Repeat1ButtonActive", "PlayListTriangle",
          "TvOutPlaceholder", "AudioCoverPlaceholderLandscape_iPad",
          "StreamAudioCoverPlaceholder_iPad"}) {
        // A lookup by name fails only at run time, so a missing picture would otherwise show up as
        // an empty button or cover.
        EXPECT_TRUE(images::exists(name)) << name;
    }
    // The first argument tells a stream from a file. The size has a wide and a tall case here, 900
    // by 600 and 600 by 900.
    EXPECT_EQ(MediaPlayerController::audioCoverPlaceholder(false, {900, 600}),
              "AudioCoverPlaceholderLandscape_iPad");
    EXPECT_EQ(MediaPlayerController::audioCoverPlaceholder(true, {600, 900}),
              "StreamAudioCoverPlaceholder_iPad");
}

TEST_F(PlayerScreenTest, LoadedVideoShowsItsTimeAndPlays) {
    auto movie = record("movie.mkv", MediaTypeVideo, 3600);
    movie->title = "A Movie";
    // Set before open(), because the back end is configured at the moment it is made.
    configure = [](FakeScreenPlayer& fake) { fake.duration_ = 3600; };
    open({movie});
    EXPECT_TRUE(player->playing);
    EXPECT_EQ(image("playPauseButton"), "PauseButton");
    EXPECT_EQ(button("playPauseButton")->accessibleName(), "Pause");
    EXPECT_EQ(screen->controlView()->titleLabel()->text(), "A Movie");
    // The engine reports a fraction of the duration: 0.5 of 3600 s is 1800 s, shown as half an
    // hour.
    player->delegate->mediaPlayerPositionChanged(0.5, false);
    EXPECT_EQ(screen->controlView()->timeLabel()->text(), "00:30:00/01:00:00");
    EXPECT_TRUE(screen->videoView()->isVisible());
    EXPECT_TRUE(screen->controlView()->optionsBar()->isVisible());
    for (const char* name : {"playPauseButton", "backButton", "repeatButton", "fillButton"}) {
        // Tab reaches them; a click does not take the keys from the screen.
        EXPECT_EQ(button(name)->focusPolicy(), Qt::TabFocus) << name;
        EXPECT_FALSE(button(name)->accessibleName().isEmpty()) << name;
    }
    key(Qt::Key_Space);
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(image("playPauseButton"), "PlayButton");
}

TEST_F(PlayerScreenTest, HeldSliderKeepsThePauseImageAndReportsNeverSeek) {
    open({record("movie.mkv", MediaTypeVideo, 100)});
    auto* slider = screen->controlView()->positionSlider();
    // Opening the file may already have sought, for instance to a stored position. The list is
    // emptied so that it holds only what the slider asks for.
    player->seeks.clear();
    slider->setSliderDown(true);  // the hand takes the slider: the engine pauses
    EXPECT_FALSE(player->playing);
    // The pause during a drag is temporary, so the button keeps the image of a playing file and
    // doesn't flicker each time the slider is taken.
    EXPECT_EQ(image("playPauseButton"), "PauseButton");

    // Shown at 0: requests moving away from it pass, one going back over it does not.
    slider->requestPosition(0.2);
    slider->requestPosition(0.4);
    // Moves the shown position from 0 to 0.4. The next request, 0.3, then leads away from what is
    // shown, and 0.35 leads back towards it. That is why the first passes and the second is
    // dropped.
    player->delegate->mediaPlayerSetPositionFeedback(0.4);
    slider->requestPosition(0.3);   // back, below the shown 0.4: passes
    slider->requestPosition(0.35);  // forward, but still below the shown 0.4: held back
    EXPECT_EQ(player->seeks, (std::vector<double>{0.2, 0.4, 0.3}));

    // A copy from before the reports. Each report moves the handle, and if that move counted as a
    // request, the engine would be sent to where it already is again and again.
    const auto seeks = player->seeks;
    for (double reported : {0.1, 0.5, 0.9}) {
        player->delegate->mediaPlayerPositionChanged(reported, false);
    }
    EXPECT_EQ(player->seeks, seeks) << "a position report came back as a seek";
    slider->setSliderDown(false);
    // Playing resumes because the file was playing when the slider was taken.
    EXPECT_TRUE(player->playing);
    EXPECT_EQ(image("playPauseButton"), "PauseButton");
}

// Where a click at `fraction` of the groove puts the handle's centre, as a fraction of the range.
QPoint pointAt(QSlider* slider, double fraction) {
    // The handle's width is left out of this sum, so a click lands only near the fraction asked
    // for and callers compare with a tolerance. On a bar 401 pixels wide, 0.9 gives x = 360.
    return {static_cast<int>(fraction * slider->width()), slider->height() / 2};
}

TEST_F(PlayerScreenTest, AClickOnTheBarsSetsWhereItLands) {
    open({record("movie.mkv", MediaTypeVideo, 100)});
    auto* position = screen->controlView()->positionSlider();
    auto* volume = screen->controlView()->findChild<QSlider*>("volumeSlider");
    ASSERT_TRUE(volume);
    screen->resize(1200, 700);
    // Lets the layout give the bars their new width before points are computed from it. With more
    // than 400 pixels, one pixel is less than 0.0025 of the range, far inside the tolerance of
    // 0.05.
    QCoreApplication::processEvents();
    ASSERT_GT(position->width(), 400);
    player->seeks.clear();

    // Forward, then back from an old far request: each click seeks once, near where it lands,
    // and playing goes on after the release.
    const double clicks[] = {0.9, 0.6, 0.2};
    // The position shown just before each click. The first click goes forward from 0.3 to 0.9, the
    // second back from 0.7 to 0.6, the third back from 0.7 to 0.2, past the earlier request of
    // 0.6.
    const double reported[] = {0.3, 0.7, 0.7};
    for (std::size_t i = 0; i < std::size(clicks); ++i) {
        player->delegate->mediaPlayerPositionChanged(reported[i], false);
        // Counting before and after shows that press and release together make one seek. A drag
        // filter that held the click back would give none.
        const auto before = player->seeks.size();
        QTest::mouseClick(position, Qt::LeftButton, {}, pointAt(position, clicks[i]));
        ASSERT_EQ(player->seeks.size(), before + 1) << "click at " << clicks[i];
        EXPECT_NEAR(player->seeks.back(), clicks[i], 0.05);
        // The press pauses the engine as a drag does, so this holds only if the release starts it
        // again.
        EXPECT_TRUE(player->playing);
        EXPECT_FALSE(position->isSliderDown());
    }

    for (const double fraction : {0.25, 0.8}) {
        QTest::mouseClick(volume, Qt::LeftButton, {}, pointAt(volume, fraction));
        // The fraction is of the whole range up to 1.5: a click at 0.25 should give about 0.375,
        // one at 0.8 about 1.2. The tolerance of 0.15 is a tenth of that range.
        EXPECT_NEAR(player->volume, fraction * 1.5, 0.15);  // the slider goes to 150 %
        EXPECT_FALSE(volume->isSliderDown());
    }
}

TEST_F(PlayerScreenTest, RepeatCyclesAndIsStored) {
    open({record("a.mp3", MediaTypeAudio, 60), record("b.mp3", MediaTypeAudio, 60)});
    struct Step {
        int stored;
        const char* image;
        const char* value;
    };
    // The image shows the mode in force, while the description names what the next press does.
    // With mode 1 stored the description is "Repeat Song", and pressing again leads to mode 2, the
    // image with the 1.
    const Step steps[] = {{1, "RepeatButtonActive", "Repeat Song"},
                          {2, "Repeat1ButtonActive", "Repeat None"},
                          {0, "RepeatButton", "Repeat All"}};
    EXPECT_EQ(image("repeatButton"), "RepeatButton");
    for (const auto& step : steps) {
        key(Qt::Key_R);
        // The fallback of -1 is no valid mode, so a preference that was never written can't pass
        // for mode 0.
        EXPECT_EQ(Defaults::integer("RepeatModePreference", -1), step.stored);
        EXPECT_EQ(screen->session()->playlist()->repeatMode(), step.stored);
        EXPECT_EQ(image("repeatButton"), step.image);
        EXPECT_EQ(button("repeatButton")->accessibleDescription(), step.value);
    }
    key(Qt::Key_Z);
    EXPECT_TRUE(Defaults::boolean("RandomShufflePreference", false));
    EXPECT_EQ(image("randomButton"), "RandomButtonActive");
    // The tool tip names the next action too: shuffle is on, so it offers to turn it off.
    EXPECT_EQ(button("randomButton")->toolTip(), "Disable Shuffle");
}

TEST_F(PlayerScreenTest, EqualizerPresetsSetTheSlidersAndStoreOnce) {
    open({record("a.mp3", MediaTypeAudio, 60)});
    key(Qt::Key_E);
    ASSERT_EQ(screen->controlView()->pane(), MediaPlayerControlView::Pane::Equalizer);
    auto* equalizer = screen->controlView()->equalizerView();
    // Opening the file and the pane may already have updated the equalizer, so only the difference
    // from here on counts.
    const int updatesBefore = player->equalizerUpdates;

    QTest::mouseClick(equalizer->findChild<QPushButton*>("equalizerPresetsButton"), Qt::LeftButton);
    SelectionList* list = screen->presentedList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rowCount(), 13);
    EXPECT_EQ(list->row(0).text, "Default");
    EXPECT_EQ(list->row(1).text, "Acoustic");
    EXPECT_EQ(list->row(12).text, "Techno");
    // The row is looked up by its text, so presets may be added or reordered around it. Only the
    // first two rows, the last row and the total are fixed above.
    int speech = -1;
    for (int i = 0; i < list->rowCount(); ++i) {
        if (list->row(i).text == "Speech") {
            speech = i;
        }
    }
    EXPECT_EQ(list->checkedRow(), 0) << "the flat curve is the Default preset";
    list->choose(speech);
    EXPECT_EQ(equalizer->activePresetTitle(), "Speech");
    EXPECT_TRUE(equalizer->findChild<QLabel*>("equalizerPresetLabel")->isVisible());

    // The text of each band has one decimal and a space where a minus would stand, so positive and
    // negative gains take the same number of characters.
    const QStringList labels{"-2.4", " 0.0", " 2.4", " 1.2", " 0.0",
                             " 0.0", " 0.0", " 0.0", "-2.4", "-6.0"};
    const std::vector<float> gains{-2.4f, 0, 2.4f, 1.2f, 0, 0, 0, 0, -2.4f, -6.0f};
    for (int band = 0; band < 10; ++band) {
        EXPECT_EQ(equalizer->sliders()[static_cast<std::size_t>(band)]->valueText(), labels[band]);
    }
    EXPECT_EQ(Defaults::floatList("EqualizerGainsPreference"), gains);
    // Setting ten sliders could trigger ten stores and ten updates of the engine. The preset has
    // to be applied as one change.
    EXPECT_EQ(player->equalizerUpdates, updatesBefore + 1) << "one store for the whole preset";
    QTest::mouseClick(equalizer->findChild<QPushButton*>("equalizerPresetsButton"), Qt::LeftButton);
    ASSERT_TRUE(screen->presentedList());
    EXPECT_EQ(screen->presentedList()->checkedRow(), speech) << "the list marks the active one";
    // Closes the list without a choice, so that the steps after it work on the equalizer pane
    // again.
    screen->presentedList()->reject();

    // A band moved by hand is no preset any more.
    QSlider* band = equalizer->sliders()[4]->slider();
    band->setFocus();
    // Band 4 stands at 0.0 in the Speech preset. One step up makes a curve that is in no preset,
    // so the title has to change although the other nine bands are as before.
    QTest::keyClick(band, Qt::Key_Up);
    EXPECT_EQ(equalizer->activePresetTitle(), "Custom");

    QTest::mouseClick(equalizer->findChild<QPushButton*>("equalizerResetButton"), Qt::LeftButton);
    // Reset stores ten zeros and does not remove the preference. That flat curve is the one the
    // Default preset has, hence the title below.
    EXPECT_EQ(Defaults::floatList("EqualizerGainsPreference"), std::vector<float>(10, 0.0f));
    EXPECT_EQ(equalizer->sliders()[9]->valueText(), " 0.0");
    EXPECT_EQ(equalizer->activePresetTitle(), "Default");

    // Cancel in the presets list changes nothing at all.
    const QByteArray before = ini();
    QTest::mouseClick(equalizer->findChild<QPushButton*>("equalizerPresetsButton"), Qt::LeftButton);
    ASSERT_TRUE(screen->presentedList());
    screen->presentedList()->reject();
    EXPECT_EQ(ini(), before);
}

TEST_F(PlayerScreenTest, EqualizerBandTextsAndStoredLists) {
    // Negative zero compares equal to zero but would print with a minus. The text must come out as
    // for plain zero, with the leading space.
    EXPECT_EQ(EqualizerSliderView::gainText(-0.0f), " 0.0");
    EXPECT_EQ(EqualizerSliderView::gainText(4.8f), " 4.8");
    EXPECT_EQ(EqualizerSliderView::gainText(-20.0f), "-20.0");
    EqualizerSliderView band("31");
    band.setGain(3.14f);
    EXPECT_EQ(band.valueText(), " 3.1");
    band.setGain(-0.04f);  // rounds to zero, without a sign
    EXPECT_EQ(band.valueText(), " 0.0");
    // An equality check can't tell -0.0 from 0.0, so the sign bit is looked at. The stored gain
    // has to be clean, not only its text.
    EXPECT_FALSE(std::signbit(band.gain()));

    // A stored list may be shorter than the ten bands. The three values keep their places and the
    // other seven bands are filled with 0.
    Defaults::setFloatList("EqualizerGainsPreference", {1.2f, 2.4f, 3.6f});
    EXPECT_EQ(EqualizerView::storedGains(),
              (std::vector<float>{1.2f, 2.4f, 3.6f, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(PlayerScreenTest, AudioTrackListChoosesAndResumesOnlyWhenItWasPlaying) {
    configure = [](FakeScreenPlayer& fake) {
        fake.audioTracks = 2;
        // The second track has a language but no title, so its detail must be the language alone,
        // without a separator.
        fake.audioDescriptions = {{"eng", "Original mix"}, {"fre", ""}};
    };
    auto movie = record("movie.mkv", MediaTypeVideo, 100);
    open({movie});
    ASSERT_TRUE(player->playing);
    key(Qt::Key_A);
    SelectionList* list = screen->presentedList();
    ASSERT_TRUE(list);
    EXPECT_FALSE(player->playing) << "paused while the list is open";
    EXPECT_EQ(list->windowTitle(), "Select Track");
    ASSERT_EQ(list->rowCount(), 2);
    // The texts stay; the container's language and title are the details.
    EXPECT_EQ(list->row(0), (SelectionRow{"Track 0", "English · Original mix"}));
    EXPECT_EQ(list->row(1), (SelectionRow{"Track 1", "Français"}));
    EXPECT_EQ(list->checkedRow(), 0);
    list->choose(1);
    // The choice goes to two places: the engine, which switches now, and the record, which carries
    // it with the file.
    EXPECT_EQ(player->audioTrack, 1u);
    EXPECT_EQ(movie->audioTrack, 1);
    EXPECT_TRUE(player->playing);

    key(Qt::Key_Space);  // paused by the user: the list does not start playing
    key(Qt::Key_A);
    ASSERT_TRUE(screen->presentedList());
    screen->presentedList()->reject();
    // Closing the list restores the state from before it opened. Starting playback without that
    // condition would undo the user's own pause.
    EXPECT_FALSE(player->playing);
}

TEST_F(PlayerScreenTest, DisabledButtonsIgnoreTheirKeys) {
    open({record("movie.mkv", MediaTypeVideo, 100)});  // one audio track, no subtitles
    key(Qt::Key_A);
    key(Qt::Key_S);
    key(Qt::Key_C);
    // One check serves the three keys, since none of them may open a list when its button has
    // nothing to offer.
    EXPECT_EQ(screen->presentedList(), nullptr);
}

TEST_F(PlayerScreenTest, SubtitleListMarksTheCurrentStream) {
    configure = [](FakeScreenPlayer& fake) {
        // The second stream has neither name nor description. Its row gets a text made from its
        // place counted from 1, "Subtitles 2", and an empty detail.
        fake.subtitles = {"English", ""};
        fake.subtitleDescriptions = {{"eng", "Forced"}, {}};
    };
    auto movie = record("movie.mkv", MediaTypeVideo, 100);
    movie->subtitleStream = -1;  // the file's stored choice: none
    open({movie});
    key(Qt::Key_S);
    SelectionList* list = screen->presentedList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), "Select Subtitles");
    // One row for none, two streams and two commands make five. A stream's row is its index plus
    // 1, so row 2 chooses stream 1, and row 0 stands for -1.
    ASSERT_EQ(list->rowCount(), 5);
    EXPECT_EQ(list->row(0).text, "No Subtitles");
    EXPECT_EQ(list->row(1), (SelectionRow{"English", "English · Forced"}));
    EXPECT_EQ(list->row(2), (SelectionRow{"Subtitles 2", ""}));
    EXPECT_EQ(list->row(3).text, "Secondary Subtitles…");
    EXPECT_EQ(list->row(4).text, "Add File…");
    EXPECT_EQ(list->checkedRow(), 0);
    list->choose(2);
    EXPECT_EQ(player->subtitle, 1);
    EXPECT_EQ(movie->subtitleStream, 1);
    key(Qt::Key_S);
    ASSERT_TRUE(screen->presentedList());
    EXPECT_EQ(screen->presentedList()->checkedRow(), 2);
    screen->presentedList()->choose(0);
    // Choosing "No Subtitles" passes -1 to the engine, the same value the record used above for no
    // stream.
    EXPECT_EQ(player->subtitle, -1);
}

// Ctrl+R and Ctrl+T move the subtitles up and down, kept as a preference within the picture;
// R alone is still repeat.
TEST_F(PlayerScreenTest, CtrlRAndCtrlTMoveTheSubtitles) {
    open({record("movie.mkv", MediaTypeVideo, 100)});
    // Remembered to show at the end that R with Ctrl did not also step the repeat mode.
    const int repeat = Defaults::integer("RepeatModePreference", 0);
    struct Press {
        int key;
        int position;
    };
    // Each press moves the line by 2, and a smaller number is higher up. From 100, two presses up
    // give 98 and 96, two down give 98 and 100, and the fifth stays at 100 because that is the
    // limit.
    for (const Press press : {Press{Qt::Key_R, 98}, Press{Qt::Key_R, 96}, Press{Qt::Key_T, 98},
                              Press{Qt::Key_T, 100}, Press{Qt::Key_T, 100}}) {
        QTest::keyClick(screen.get(), static_cast<Qt::Key>(press.key), Qt::ControlModifier);
        EXPECT_EQ(Defaults::integer("SubtitlePositionPreference", -1), press.position);
        EXPECT_EQ(SubtitleStyle::current().position, press.position) << "applies while playing";
    }
    EXPECT_EQ(Defaults::integer("RepeatModePreference", 0), repeat);
}

// The subtitle list's "Secondary Subtitles…" opens a list of the same tracks for the top.
TEST_F(PlayerScreenTest, SecondarySubtitlesAreChosenFromTheSubtitleList) {
    configure = [](FakeScreenPlayer& fake) { fake.subtitles = {"English", "Deutsch"}; };
    open({record("movie.mkv", MediaTypeVideo, 100)});
    // The test doesn't choose a main track, so whatever the screen picked is kept here for the
    // comparison at the end.
    const int current = player->subtitle;
    key(Qt::Key_S);
    ASSERT_TRUE(screen->presentedList());
    // With two streams, rows 0 to 2 are none, English and Deutsch, so row 3 is the command for the
    // secondary list.
    screen->presentedList()->choose(3);
    SelectionList* secondary = nullptr;
    // The second list may appear only after the event loop has run. The title is checked too,
    // because the first list could still be the presented one for a moment.
    ASSERT_TRUE(test::processEventsUntil([&] {
        secondary = screen->presentedList();
        return secondary && secondary->windowTitle() == "Secondary Subtitles";
    }));
    // This list has only none and the two tracks, without the two commands of the first. Row 2 is
    // therefore stream 1 again.
    ASSERT_EQ(secondary->rowCount(), 3);
    EXPECT_EQ(secondary->checkedRow(), 0);
    secondary->choose(2);
    EXPECT_EQ(player->secondarySubtitle, 1);
    EXPECT_EQ(player->subtitle, current) << "the current track stays";
}

// Languages are named in their own language, as tags of every form that containers write.
TEST(PlayerScreenTexts, TrackLanguagesAndTitles) {
    // Both three-letter forms of a language, such as "fre" and "fra", lead to the same name, and a
    // region as in "pt-BR" is ignored. A tag without a known name is shown as it is, and an empty
    // one stays empty.
    const std::pair<std::string, std::string> names[] = {
        {"eng", "English"}, {"en", "English"},      {"fre", "Français"}, {"fra", "Français"},
        {"ger", "Deutsch"}, {"deu", "Deutsch"},     {"spa", "Español"},  {"rus", "Русский"},
        {"jpn", "日本語"},  {"pt-BR", "Português"}, {"qaa", "qaa"},      {"", ""}};
    for (const auto& [tag, name] : names) {
        EXPECT_EQ(languageName(tag), name) << tag;
    }
    // The dot stands only between two parts that are both there, so a missing language or title
    // leaves no stray separator.
    EXPECT_EQ(trackDetail({"", "Commentary"}), "Commentary");
    EXPECT_EQ(trackDetail({"ita", ""}), "Italiano");
    EXPECT_EQ(trackDetail({"ita", "Doppiaggio"}), "Italiano · Doppiaggio");
    EXPECT_EQ(trackDetail({}), "");
    // Rows past the descriptions given have no detail.
    EXPECT_EQ(audioTrackRows(2, {{"eng", ""}}),
              (std::vector<SelectionRow>{{"Track 0", "English"}, {"Track 1", ""}}));
}

TEST_F(PlayerScreenTest, ChapterAndCueTrackRows) {
    // Start times drop their fraction: 3725.4 s is 1 h, 2 min and 5 s. An entry without a title is
    // called by its index, counted from 0.
    EXPECT_EQ(chapterRows({{"Opening", 0}, {"Finale", 3725.4}}),
              (std::vector<SelectionRow>{{"Opening", "00:00:00"}, {"Finale", "01:02:05"}}));
    EXPECT_EQ(cueTrackRows({{"", 0}, {"Second", 75.4}}),
              (std::vector<SelectionRow>{{"Track 0", "00:00:00"}, {"Second", "00:01:15"}}));

    configure = [](FakeScreenPlayer& fake) {
        fake.duration_ = 200;
        fake.cue = {{"One", 0}, {"Two", 100}};
    };
    open({record("album.flac", MediaTypeAudio, 200)});
    key(Qt::Key_C);
    ASSERT_TRUE(screen->presentedList());
    // Keeps only the seek made by the choice. "Two" starts at 100 s of 200 s, so the engine is
    // sent to 0.5.
    player->seeks.clear();
    screen->presentedList()->choose(1);
    EXPECT_EQ(player->seeks, std::vector<double>{0.5});
}

TEST_F(PlayerScreenTest, ChapterAndCueListsMarkWhatPlays) {
    struct Case {
        const char* name;
        int type;
        double position;
        int marked;
    };
    // The position times 200 s gives the time, and the marked row is the last one that starts no
    // later. 0.6 is 120 s, inside "Middle", which starts at 100 s. 0.45 is 90 s, the very start of
    // "Two", which already counts as that track.
    const Case cases[] = {
        {"movie.mkv", MediaTypeVideo, 0.0, 0},   {"movie.mkv", MediaTypeVideo, 0.6, 1},
        {"movie.mkv", MediaTypeVideo, 0.95, 2},  {"album.flac", MediaTypeAudio, 0.3, 0},
        {"album.flac", MediaTypeAudio, 0.45, 1}, {"album.flac", MediaTypeAudio, 0.99, 2},
    };
    // Every back end here has both chapters and cue tracks, with different starts. The rows marked
    // show that a video uses its chapters and a song its cue sheet.
    configure = [](FakeScreenPlayer& fake) {
        fake.duration_ = 200;
        fake.chapterList = {{"Opening", 0}, {"Middle", 100}, {"End", 180}};
        fake.cue = {{"One", 10}, {"Two", 90}, {"Three", 150}};
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string(each.name) + " at " + std::to_string(each.position));
        open({record(each.name, each.type, 200)});
        // Set on the fake directly, without a report to the screen, so the list must ask the
        // engine for the position when it opens.
        player->position_ = each.position;
        key(Qt::Key_C);
        ASSERT_TRUE(screen->presentedList());
        EXPECT_EQ(screen->presentedList()->checkedRow(), each.marked);
        screen->presentedList()->reject();
        // Gives the closed list a chance to finish before the next case opens a file on the same
        // screen.
        QCoreApplication::processEvents();
    }
}

TEST_F(PlayerScreenTest, PlayListPaneRowsAndMark) {
    // Durations are rounded, so 599.5 s becomes 600 s and reads 10:00. A leading number of one
    // digit gets a space in front, which keeps the column aligned.
    EXPECT_EQ(PlayListView::durationText(75), " 1:15");
    EXPECT_EQ(PlayListView::durationText(3725), " 1:02:05");
    EXPECT_EQ(PlayListView::durationText(599.5), "10:00");

    auto first = record("first.mp3", MediaTypeAudio, 75);
    first->title = "First";
    auto second = record("second.mp3", MediaTypeAudio, 3725);
    auto twin = record("second.mp3", MediaTypeAudio, 3725);  // same path, another record
    // A record without a title shows its file name. The ending is dropped for a ".stream" file but
    // kept for "second.mp3".
    auto radio = record("Radio.stream", MediaTypeAudio, 0);
    open({first, second, twin, radio});
    key(Qt::Key_L);
    auto* pane = screen->controlView()->playListView();
    ASSERT_TRUE(pane->isVisible());
    ASSERT_EQ(pane->topLevelItemCount(), 4);
    EXPECT_EQ(pane->topLevelItem(0)->text(0), "First");
    EXPECT_EQ(pane->topLevelItem(1)->text(0), "second.mp3");
    // The names the desktop's "now playing" shows too.
    EXPECT_EQ(pane->topLevelItem(3)->text(0), "Radio");
    EXPECT_EQ(mprisMetadata(*radio, "/track/3", 0, {}).value("xesam:title").toString(), "Radio");
    EXPECT_EQ(pane->topLevelItem(1)->text(1), " 1:02:05");
    EXPECT_EQ(pane->markedRow(), 0);

    QTest::keyClick(screen.get(), Qt::Key_PageDown);
    // Page Down made the screen ask for a new back end, and `player` already points at it. The
    // load must be reported on that one before the mark is checked.
    player->delegate->mediaPlayerFileLoaded();
    EXPECT_EQ(pane->markedRow(), 1);
    QTest::keyClick(screen.get(), Qt::Key_PageDown);
    player->delegate->mediaPlayerFileLoaded();
    EXPECT_EQ(pane->markedRow(), 2) << "the mark goes by record, not by path";
}

// A song split by a CUE sheet: the pane lists its tracks under it, Next goes to the next track
// of the same file, and the header names the track that plays.
TEST_F(PlayerScreenTest, CueTracksAreListedSteppedAndNamed) {
    // The lambda holds this counter by reference and the factory raises it once per back end, so
    // only the first file gets a cue sheet.
    int made = 0;  // the first back end plays the album, the second the song after it
    configure = [&made](FakeScreenPlayer& fake) {
        fake.duration_ = 200;
        if (made++ == 0) {
            fake.cue = {{"Eins", 0, "Die Ärzte"}, {"Zwei", 90, "Zoë"}, {"Drei", 150, "Björk"}};
        }
    };
    auto album = record("album.flac", MediaTypeAudio, 200);
    album->album = "Drei Lieder";
    open({album, record("after.mp3", MediaTypeAudio, 75)});
    const auto* title = screen->controlView()->titleLabel();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Eins");
    key(Qt::Key_L);
    auto* pane = screen->controlView()->playListView();
    ASSERT_EQ(pane->topLevelItemCount(), 2);
    ASSERT_EQ(pane->topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(pane->topLevelItem(0)->child(1)->text(0), "Zwei");
    // A track's length is the distance to the next start: "Zwei" runs from 90 s to 150 s, which is
    // 60 s.
    EXPECT_EQ(pane->topLevelItem(0)->child(1)->text(1), " 1:00");
    EXPECT_EQ(pane->markedCueTrack(), 0);

    QTest::keyClick(screen.get(), Qt::Key_PageDown);
    // An exact comparison works here because the expected value is the same division of start by
    // duration, 90 by 200.
    EXPECT_EQ(player->position_, 90.0 / 200);
    EXPECT_EQ(title->text(), "Zwei");
    EXPECT_EQ(pane->markedCueTrack(), 1);
    EXPECT_EQ(pane->markedRow(), 0) << "still the same file";

    // A click on a track's row goes there.
    const QRect row = pane->visualItemRect(pane->topLevelItem(0)->child(2));
    // The rectangle of a row is in the coordinates of the viewport, so the click has to go there
    // and not to the pane itself.
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(player->position_, 150.0 / 200);
    EXPECT_EQ(title->text(), "Drei");
    EXPECT_EQ(pane->markedCueTrack(), 2);
    // For a look at the pane as the user sees it.
    screen->grab().save(
        QString::fromStdString((test::scratchFolder("cue-pane") / "pane.png").string()));
    // Past the last track: the next file.
    QTest::keyClick(screen.get(), Qt::Key_PageDown);
    player->delegate->mediaPlayerFileLoaded();
    EXPECT_EQ(pane->markedRow(), 1);
    // The second back end has no cue tracks and its record has no title, so the header goes back
    // to the file name.
    EXPECT_EQ(title->text(), "after.mp3");
}

// Runs a test body with the animations of the screens on, as a user sees them.
class AnimationsOn {
  public:
    // The variable belongs to the whole process. The object has to be made before the action that
    // should animate, and the other tests count on it being off.
    AnimationsOn() { qputenv("LORVANE_ANIMATIONS", "1"); }
    // Runs on a failed assertion as well, since that returns from the test body. It writes "0" and
    // does not restore an earlier value.
    ~AnimationsOn() { qputenv("LORVANE_ANIMATIONS", "0"); }
};

TEST_F(PlayerScreenTest, PaneButtonsFlipAndTapsDuringAFlipAreIgnored) {
    AnimationsOn animations;
    open({record("song.mp3", MediaTypeAudio, 100)});
    auto* overlay = screen->controlView();
    auto* content = overlay->findChild<QStackedWidget*>();
    ASSERT_TRUE(content);
    std::vector<QWidget*> shown;
    // Records each page at the moment it becomes current. Checking only the last page would miss
    // an extra turn or a skipped one.
    QObject::connect(content, &QStackedWidget::currentChanged,
                     [&](int index) { shown.push_back(content->widget(index)); });
    // Returns as soon as the turn ends. The 30 seconds are only the limit for a slow machine.
    const auto settled = [&] {
        return QTest::qWaitFor([&] { return !overlay->animationInProgress(); }, 30000);
    };

    key(Qt::Key_L);
    EXPECT_TRUE(overlay->animationInProgress());
    // The button changes when the turn starts, not when it ends, so the user sees at once that the
    // press was taken.
    EXPECT_EQ(image("trackListButton"), "TrackListButtonActive");
    key(Qt::Key_L);  // a second tap while it turns
    key(Qt::Key_E);
    ASSERT_TRUE(settled());
    EXPECT_EQ(overlay->pane(), MediaPlayerControlView::Pane::PlayList);
    // One page change in all: the second L did not turn back and the E was not queued for later.
    EXPECT_EQ(shown, std::vector<QWidget*>{overlay->playListView()});

    // From the playlist to the equalizer the content turns back to the cover first.
    shown.clear();
    key(Qt::Key_E);
    EXPECT_EQ(image("trackListButton"), "TrackListButton");
    EXPECT_EQ(image("equalizerButton"), "EqualizerButtonActive");
    ASSERT_TRUE(settled());
    EXPECT_EQ(shown, (std::vector<QWidget*>{overlay->audioCoverView(), overlay->equalizerView()}));
    EXPECT_EQ(overlay->pane(), MediaPlayerControlView::Pane::Equalizer);
    EXPECT_TRUE(overlay->equalizerView()->isVisible());
}

TEST_F(PlayerScreenTest, ClosingDuringAFlipIsSafe) {
    AnimationsOn animations;
    open({record("song.mp3", MediaTypeAudio, 100)});
    key(Qt::Key_L);
    ASSERT_TRUE(screen->controlView()->animationInProgress());
    // Destroys the widgets while their animation is still running. There is nothing to compare
    // afterwards; the test fails by crashing if a callback or a timer still reaches them.
    screen.reset();
    QTest::qWait(0);  // lets any late deletion run
}

TEST(MarqueeLabelTest, GlidesInStepsAndWrapsWithoutAJump) {
    AnimationsOn animations;
    MarqueeLabel label;
    label.resize(60, 20);
    label.setText("A title far too long for sixty pixels of room");
    label.show();
    label.startAnimation();
    ASSERT_TRUE(label.isScrolling());
    // The distance after which the moving text looks the same again: its own width and the gap
    // before the next copy.
    const int period = label.fontMetrics().horizontalAdvance(label.text()) + MarqueeLabel::kGap;

    label.step();
    // A step starts a glide and does not jump, so the offset reaches its goal only after the event
    // loop has run for a while.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label.offset() == -MarqueeLabel::kStep; }, 30000));
    // Ticks that come before a glide ends take it to its end first.
    const int steps = period / MarqueeLabel::kStep + 2;
    for (int i = 1; i < steps; ++i) {
        label.step();
    }
    // The offset plus the whole distance moved must be a multiple of the period. In the example,
    // -50 + 150 = 100. If the wrap went to 0 instead of keeping the rest, the text would jump and
    // this would not come out even.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::fmod(label.offset() + steps * MarqueeLabel::kStep, period) == 0; },
        30000));
    EXPECT_GT(label.offset(), -period);
    EXPECT_LE(label.offset(), 0);

    // A new text ends the scrolling and puts the label back at its start, so a short title doesn't
    // begin half outside.
    label.setText("Short");
    EXPECT_FALSE(label.isScrolling());
    EXPECT_EQ(label.offset(), 0);
    label.startAnimation();
    EXPECT_FALSE(label.isScrolling()) << "a text that fits stands still";
}

TEST_F(PlayerScreenTest, OverlayHidesAfterFiveSecondsDuringVideoOnly) {
    open({record("movie.mkv", MediaTypeVideo, 100)});
    auto* overlay = screen->controlView();
    EXPECT_TRUE(overlay->autoHideTimer().isActive());
    EXPECT_EQ(overlay->autoHideTimer().interval(), 5000);
    EXPECT_TRUE(overlay->autoHideTimer().isSingleShot());
    // Called directly, so the test needn't wait the five seconds checked above.
    overlay->autoHide();  // as the timer does when it fires
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_EQ(screen->cursor().shape(), Qt::BlankCursor);
    screen->handleTap();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->autoHideTimer().isActive()) << "showing it re-arms the timer";
    EXPECT_EQ(screen->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(PlayerScreenTest, SongKeepsItsOverlay) {
    open({record("song.mp3", MediaTypeAudio, 100)});
    auto* overlay = screen->controlView();
    // Asks for the timer outright. A song has no picture to uncover, so the request must have no
    // effect, and the tap below must not hide the controls either.
    overlay->scheduleAutoHideTimer();
    EXPECT_FALSE(overlay->autoHideTimer().isActive());
    screen->handleTap();
    EXPECT_TRUE(overlay->isVisible());
}

TEST_F(PlayerScreenTest, DoubleClickSwitchesFullScreenEscapeLeavesItAndFFills) {
    auto movie = record("movie.mkv", MediaTypeVideo, 100);
    open({movie});
    QSignalSpy dismissed(screen.get(), &MediaPlayerController::dismissed);
    QTest::mouseDClick(screen->videoView(), Qt::LeftButton);
    EXPECT_TRUE(screen->isFullScreen());
    EXPECT_FALSE(movie->fill) << "the picture's fill is not the window's full screen";
    EXPECT_EQ(image("windowFullScreenButton"), "FullscreenOffButton");

    key(Qt::Key_F);
    EXPECT_TRUE(movie->fill);
    // The button shows what the next press does, so a filled picture offers to fit.
    EXPECT_EQ(image("fillButton"), "FitButton");
    EXPECT_TRUE(screen->isFullScreen()) << "F leaves the window as it is";

    key(Qt::Key_Escape);
    EXPECT_FALSE(screen->isFullScreen());
    EXPECT_EQ(image("windowFullScreenButton"), "FullscreenOnButton");
    // Closing may reach the spy through the event loop. Without this, the check for no signal
    // could pass too early.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dismissed.isEmpty()) << "the first Escape only leaves full screen";
    button("windowFullScreenButton")->click();
    EXPECT_TRUE(screen->isFullScreen());
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    // wait() counts only signals that arrive after it is called, so this passes only if the screen
    // announces its closing later, from the event loop, and not within the key press.
    EXPECT_TRUE(dismissed.wait(5000)) << "the second Escape leaves the player";
}

TEST_F(PlayerScreenTest, HelpShowsTheKeysAndEscapeClosesItFirst) {
    open({record("movie.mkv", MediaTypeVideo, 100)});
    QSignalSpy dismissed(screen.get(), &MediaPlayerController::dismissed);
    // On many keyboards the question mark needs Shift, so the key must work with that modifier
    // set.
    QTest::keyClick(screen.get(), Qt::Key_Question, Qt::ShiftModifier);
    ASSERT_TRUE(screen->helpOverlay()->isVisible());
    EXPECT_TRUE(qobject_cast<QLabel*>(screen->helpOverlay())->text().contains("Space"));
    key(Qt::Key_Escape);
    EXPECT_TRUE(screen->helpOverlay()->isHidden());
    // Lets a delayed closing arrive before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dismissed.isEmpty()) << "Escape closed the help, not the player";
}

TEST_F(PlayerScreenTest, AnotherScreenTakesTheVideoAndGivesItBack) {
    open({record("song.mp3", MediaTypeAudio, 100)});
    // The primary screen plays the part of the second one; the test needs some screen to place the
    // window on.
    screen->connectExternalScreen(QGuiApplication::primaryScreen());
    EXPECT_EQ(screen->externalScreenWindow(), nullptr) << "a song keeps no second window";

    open({record("movie.mkv", MediaTypeVideo, 100)});
    // The same widget has to move to the other window and come back, so the pointer stays good for
    // the whole test.
    QWidget* video = screen->videoView();
    screen->connectExternalScreen(QGuiApplication::primaryScreen());
    ASSERT_TRUE(screen->externalScreenWindow());
    EXPECT_EQ(video->window(), screen->externalScreenWindow());
    EXPECT_TRUE(screen->externalScreenWindow()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(screen->externalScreenView()->isVisible()) << "the placeholder in the window";

    screen->disconnectExternalScreen();
    EXPECT_EQ(screen->externalScreenWindow(), nullptr);
    EXPECT_EQ(video->parentWidget(), screen.get());
    // Qt hides a widget when it gets a new parent, so the screen must show the video again after
    // taking it back.
    EXPECT_TRUE(video->isVisible());
    EXPECT_TRUE(screen->externalScreenView()->isHidden());
}

TEST_F(PlayerScreenTest, EscapeStoresThePositionAndCloses) {
    auto movie = record("movie.mkv", MediaTypeVideo, 100);
    open({movie});
    // Only the fake knows this position, as no report is sent. The screen has to ask the engine
    // for it while closing.
    player->position_ = 0.42;
    QSignalSpy dismissed(screen.get(), &MediaPlayerController::dismissed);
    key(Qt::Key_Escape);
    ASSERT_TRUE(dismissed.wait(10000));
    EXPECT_DOUBLE_EQ(movie->position, 0.42);
}

TEST_F(PlayerScreenTest, FailureShowsTheAlert) {
    const auto broken = record("broken.mkv", MediaTypeVideo, 100);
    // Calls present() itself, because open() would report the file as loaded.
    screen->present({broken}, broken, 0, false);
    ASSERT_TRUE(player);
    player->delegate->mediaPlayerLoadingFailed();
    auto* alert = screen->findChild<QMessageBox*>("loadFailedAlert");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), "Error");
    EXPECT_EQ(alert->informativeText(), "Unable to load media file \"broken.mkv\"");
    // Wide enough for the window manager to show its whole title, "Error — name".
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    EXPECT_GE(alert->width(), alertTitleWidth(*alert));
    EXPECT_FALSE(button("playPauseButton")->isEnabled());
    // With nothing to play, the way out of the screen must still work.
    EXPECT_TRUE(button("backButton")->isEnabled());
}

// The bottom edge of `widget` in the screen's coordinates.
int bottomIn(QWidget* widget, QWidget* screen) {
    // This is the line just below the last row of pixels, so a widget that touches the bottom of
    // the screen gives exactly the screen's height.
    return widget->mapTo(screen, QPoint(0, widget->height())).y();
}

TEST_F(PlayerScreenTest, SubtitlesClearTheBottomBarWhileItShows) {
    open({record("movie.mkv", MediaTypeVideo, 100)});
    auto* overlay = screen->controlView();
    auto* subtitle = screen->videoView()->findChild<QLabel*>("subtitle");
    ASSERT_TRUE(subtitle);
    ASSERT_TRUE(overlay->isVisible());
    // Taken while the bar is visible; it serves for both checks at the first window size.
    const int barTop = overlay->bottomBar()->mapTo(screen.get(), QPoint(0, 0)).y();
    EXPECT_LE(bottomIn(subtitle, screen.get()), barTop) << "drawn under the bar";

    overlay->autoHide();
    ASSERT_TRUE(overlay->isHidden());
    EXPECT_EQ(bottomIn(subtitle, screen.get()), screen->height()) << "back down without the bar";

    screen->handleTap();
    EXPECT_LE(bottomIn(subtitle, screen.get()), barTop);
    screen->resize(700, 500);  // a new size keeps the line above the bar
    // The bar has moved with the new size, so its top is measured again and the earlier value is
    // not used.
    EXPECT_LE(bottomIn(subtitle, screen.get()),
              overlay->bottomBar()->mapTo(screen.get(), QPoint(0, 0)).y());
}

TEST_F(PlayerScreenTest, MovingThePointerShowsTheControlsWhichStayWhileItRestsOnThem) {
    open({record("movie.mkv", MediaTypeVideo, 100)});
    auto* overlay = screen->controlView();
    overlay->autoHide();
    ASSERT_TRUE(overlay->isHidden());
    ASSERT_EQ(screen->cursor().shape(), Qt::BlankCursor);

    QTest::mouseMove(screen->videoView(), QPoint(300, 200));
    // The move reaches the screen through the event loop, so the test waits for the effect.
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->isVisible(); }, 10000));
    EXPECT_EQ(screen->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(overlay->autoHideTimer().isActive());

    // Resting on the bottom bar: the timer's end does not hide it.
    QWidget* bar = overlay->bottomBar();
    QTest::mouseMove(bar, bar->rect().center());
    // Waits until the overlay knows where the pointer is. Calling autoHide() sooner would test the
    // old place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->pointerOverControls(); }, 10000));
    overlay->autoHide();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->autoHideTimer().isActive()) << "it waits again";

    // Back over the picture: the next end hides it.
    QTest::mouseMove(overlay->playerView(), overlay->playerView()->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overlay->pointerOverControls(); }, 10000));
    overlay->autoHide();
    EXPECT_TRUE(overlay->isHidden());
}

TEST_F(PlayerScreenTest, KeysThatSeekOrChangeTheVolumeShowTheControls) {
    open({record("movie.mkv", MediaTypeVideo, 100)});
    auto* overlay = screen->controlView();
    for (int each : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_Down, Qt::Key_M}) {
        // Hides the controls before every key, so each one has to bring them back by itself.
        overlay->autoHide();
        ASSERT_TRUE(overlay->isHidden());
        key(each);
        EXPECT_TRUE(overlay->isVisible()) << each;
        EXPECT_TRUE(overlay->autoHideTimer().isActive()) << "for a while only: " << each;
    }
    overlay->autoHide();
    key(Qt::Key_Space);  // play and pause say so otherwise
    EXPECT_TRUE(overlay->isHidden());
}

TEST_F(PlayerScreenTest, APausedVideoShowsThatItIsPaused) {
    open({record("movie.mkv", MediaTypeVideo, 100)});
    QWidget* sign = screen->pauseIndicator();
    EXPECT_TRUE(sign->isHidden());
    // Taken with the controls showing, to be compared with a picture of the paused screen below.
    const QImage playing = screen->grab().toImage();
    key(Qt::Key_Space);
    ASSERT_FALSE(player->playing);
    EXPECT_TRUE(sign->isVisible());
    EXPECT_EQ(sign->geometry().center(), screen->rect().center());
    screen->controlView()->autoHide();
    EXPECT_TRUE(sign->isVisible()) << "it stays without the controls";
    // Brings the controls back, so both pictures have the same overlay and differ in the middle
    // only through the sign.
    screen->handleTap();
    const QImage paused = screen->grab().toImage();
    paused.save("player-paused.png");  // in the build folder, to look at
    const QPoint centre = screen->rect().center();
    EXPECT_NE(paused.pixel(centre.x() - 4, centre.y()), playing.pixel(centre.x() - 4, centre.y()))
        << "nothing drawn in the middle";
    key(Qt::Key_Space);
    EXPECT_TRUE(sign->isHidden());

    open({record("song.mp3", MediaTypeAudio, 100)});
    key(Qt::Key_Space);
    // The same screen is reused after the video, so this also covers a sign left over from the
    // file before.
    ASSERT_FALSE(player->playing);
    EXPECT_TRUE(sign->isHidden()) << "a song shows its play button only";
}

TEST_F(PlayerScreenTest, UpDownAndMSetTheVolumeWhichEveryFileKeeps) {
    // The screen exists already at this point, so the stored volume must be applied when a file
    // opens.
    Defaults::setInteger(MediaPlayerController::kVolumePreference, 40);
    open({record("movie.mkv", MediaTypeVideo, 100)});
    QSlider* volume = screen->controlView()->volumeSlider();
    EXPECT_EQ(volume->value(), 40);
    EXPECT_FLOAT_EQ(player->volume, 0.4f);

    struct Step {
        int key;
        int shown;
    };
    // Up and Down move by 5. M goes from 35 to 0, and the second M brings the 35 back, so the
    // level before muting has to be remembered.
    const Step steps[] = {{Qt::Key_Up, 45}, {Qt::Key_Down, 40}, {Qt::Key_Down, 35},
                          {Qt::Key_M, 0},   {Qt::Key_M, 35},    {Qt::Key_Up, 40}};
    for (const auto& step : steps) {
        key(step.key);
        EXPECT_EQ(volume->value(), step.shown) << step.key;
        EXPECT_FLOAT_EQ(player->volume, step.shown / 100.0f) << step.key;
        // The muted 0 is stored like any other level.
        EXPECT_EQ(Defaults::integer(MediaPlayerController::kVolumePreference, -1), step.shown);
    }
    // Thirty presses from 40 would lead to 190, so the last ones have to stop at the limit.
    for (int i = 0; i < 30; ++i) {
        key(Qt::Key_Up);
    }
    EXPECT_EQ(volume->value(), 150) << "no louder than half as loud again";

    // The slider by hand, then another file and another screen: the same volume.
    volume->setValue(70);
    EXPECT_FLOAT_EQ(player->volume, 0.7f);
    open({record("song.mp3", MediaTypeAudio, 100)});
    // `player` is a new back end here, so the volume was handed over to it and not merely left
    // standing.
    EXPECT_FLOAT_EQ(player->volume, 0.7f);
    screen.reset();
    // Makes a second screen over the same settings folder. The old one is gone, so the 70 can only
    // come from the stored preference.
    SetUp();
    open({record("other.mkv", MediaTypeVideo, 100)});
    EXPECT_FLOAT_EQ(player->volume, 0.7f);
    EXPECT_EQ(screen->controlView()->volumeSlider()->value(), 70);
}

TEST_F(PlayerScreenTest, TabGoesThroughTheControlsWithAVisibleRingAndReturnPresses) {
    open({record("movie.mkv", MediaTypeVideo, 100)});  // one audio track, no subtitles, chapters
    screen->activateWindow();
    // Focus moves with Tab only in an active window, so the key presses below depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    QWindow* window = screen->windowHandle();
    std::vector<QString> reached;
    for (int i = 0; i < 8; ++i) {
        // Sent to the window, which passes the key on to the widget with the focus, as for a real
        // key press.
        QTest::keyClick(window, Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget()->objectName());
    }
    // Buttons with nothing to offer for this file, such as those for audio tracks and subtitles,
    // don't appear in the order. Eight presses give the eight names.
    EXPECT_EQ(reached,
              (std::vector<QString>{"positionSlider", "fillButton", "windowFullScreenButton",
                                    "backButton", "prevTrackButton", "playPauseButton",
                                    "nextTrackButton", "volumeSlider"}));

    // The focused button wears a ring.
    QToolButton* play = button("playPauseButton");
    // The focus is on the volume slider, the last one reached. Two steps back lead over "next" to
    // the play button.
    QTest::keyClick(window, Qt::Key_Backtab);
    QTest::keyClick(window, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), play);
    const QImage focused = play->grab().toImage();
    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), play);
    const QImage unfocused = play->grab().toImage();
    int ringPixels = 0;
    for (int x = 0; x < focused.width(); ++x) {
        // Compares the second row of pixels in both pictures and counts the columns that differ. A
        // ring along the top edge changes more than a third of them.
        ringPixels += focused.pixel(x, 1) != unfocused.pixel(x, 1);
    }
    EXPECT_GT(ringPixels, focused.width() / 3) << "no ring along the top edge";

    // Return presses the focused button; Space still plays and pauses, Up still sets the volume.
    QTest::keyClick(window, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), play);
    // The file is playing, so a press of this button pauses it.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(player->playing);
    QTest::keyClick(window, Qt::Key_Tab);  // on "next"
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_TRUE(player->playing) << "Space plays, whatever has the focus";
    const int before = screen->controlView()->volumeSlider()->value();
    QTest::keyClick(window, Qt::Key_Down);
    // The focus is on "next", not on the slider, so the change shows that the screen handles Down
    // itself.
    EXPECT_EQ(screen->controlView()->volumeSlider()->value(), before - 5);

    // The overlay hidden, the keys are the screen's again.
    screen->controlView()->autoHide();
    // A button that kept the focus while hidden would go on taking keys that the user means for
    // the screen.
    EXPECT_FALSE(screen->controlView()->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_FALSE(player->playing);
}

TEST_F(PlayerScreenTest, HelpListsTheVolumeMuteAndControlKeys) {
    open({record("movie.mkv", MediaTypeVideo, 100)});
    QTest::keyClick(screen.get(), Qt::Key_Question, Qt::ShiftModifier);
    auto* help = qobject_cast<QLabel*>(screen->helpOverlay());
    ASSERT_TRUE(help->isVisible());
    // The rows are matched with their markup, so each key has to stand in the cell right before
    // its own description.
    for (const char* row : {"<b>Up</b></td><td>Volume up", "<b>Down</b></td><td>Volume down",
                            "<b>M</b></td><td>Mute or sound again",
                            "<b>Tab / Return</b></td><td>Move through the controls / press one"}) {
        EXPECT_TRUE(help->text().contains(row)) << row;
    }
}

}  // namespace
}  // namespace lorvane
