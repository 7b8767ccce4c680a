// The device library's screens on the offscreen platform, over folders of real media.
#include <QLineEdit>
#include <QListView>

#include "../device_library_fixture.h"
#include "documents_fixture.h"
#include "library/device_library_index.h"
#include "library/screens/album_controller.h"
#include "library/screens/file_item_list_view.h"
#include "library/screens/ipod_library_controller.h"
#include "library/screens/movies_controller.h"
#include "library/screens/music_controller.h"
#include "platform/defaults.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// Opens the device library's top list over prepared music and video folders in a 640 by 420
// window. A test walks down from there with openRow(), and asks for the screen on top again after
// each step, since opening a row puts another screen there.
class DeviceLibraryScreensTest : public test::DocumentsFixture {
  protected:
    void SetUp() override {
        DocumentsFixture::SetUp();
        folders_ = std::make_unique<test::DeviceLibraryFolders>("library-screens");
        auto* root = new IPodLibraryController(
            {database_, &presenter_, folders_->music(), folders_->videos(),
             std::make_shared<DeviceLibraryIndex>(folders_->index())});
        navigation_ = std::make_unique<NavigationController>(root);
        navigation_->resize(640, 420);
        navigation_->show();
    }
    // The tests set these two for the whole program, so they go back to no repeat and no shuffle
    // before the next test starts.
    void TearDown() override {
        Defaults::setInteger("RepeatModePreference", 0);
        Defaults::setBoolean("RandomShufflePreference", false);
        DocumentsFixture::TearDown();
    }

    // Null when the screen on top is not a media item list.
    MediaItemListController* topList() const {
        return qobject_cast<MediaItemListController*>(navigation_->topViewController());
    }
    // The names the list shows now, filter applied.
    static std::vector<std::string> shown(const MediaItemListController& list) {
        std::vector<std::string> names;
        // Reads the model of the view, not the controller's records, because the view's model is
        // the one the search narrows.
        const QAbstractItemModel* model = list.listView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            names.push_back(model->index(row, 0).data().toString().toStdString());
        }
        return names;
    }
    // The screen on top once its rows, read in the background, are shown.
    MediaItemListController* loadedTopList() const {
        MediaItemListController* list = topList();
        // A timeout is recorded as a failure, but the list is returned all the same, with whatever
        // rows it has by then.
        EXPECT_TRUE(test::processEventsUntil([&] { return !list->isLoading(); }));
        return list;
    }
    // One record of unknown type is enough for false; a list without records counts as analysed.
    static bool allAnalysed(const MediaItemListController& list) {
        for (const auto& file : list.itemMediaFiles()) {
            if (file->mediaType == MediaTypeUnknown) {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<test::DeviceLibraryFolders> folders_;
};

TEST_F(DeviceLibraryScreensTest, MusicListsAlbumsThatOpenIntoTheirSongsWithCovers) {
    MediaItemListController* root = topList();
    EXPECT_EQ(root->title(), "Music and Videos");
    EXPECT_EQ(shown(*root), (std::vector<std::string>{"Movies", "Music"}));
    EXPECT_FALSE(root->searchField()->isVisibleTo(root)) << "the top list has no search";

    // Row 1 is Music and row 0 is Movies, in the order checked above.
    root->openRow(1);
    auto* music = qobject_cast<MusicController*>(topList());
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->title(), "Music");
    // The screen is there at once; the tags of every song are read in the background.
    EXPECT_TRUE(music->isLoading());
    EXPECT_TRUE(shown(*music).empty());
    // Loading fills the same screen in place; it does not put a new one on top.
    ASSERT_EQ(loadedTopList(), music);
    EXPECT_EQ(shown(*music), (std::vector<std::string>{"Blue Album", "Loose"}));
    EXPECT_TRUE(music->searchField()->isVisibleTo(music));
    // The filter ignores case, and a search without a match leaves no rows. It is cleared at the
    // end so that row 0 is Blue Album again when it is opened.
    music->searchField()->setText("bLuE");
    EXPECT_EQ(shown(*music), std::vector<std::string>{"Blue Album"});
    music->searchField()->setText("nothing like it");
    EXPECT_TRUE(shown(*music).empty());
    music->searchField()->clear();

    music->openRow(0);
    auto* album = qobject_cast<AlbumController*>(topList());
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->title(), "Blue Album");
    EXPECT_EQ(shown(*album), (std::vector<std::string>{"First Song", "Second Song"}));
    // The titles are there as soon as the album opens, but types and pictures come later from the
    // analysis, so the records are read after this wait.
    ASSERT_TRUE(test::processEventsUntil([&] { return allAnalysed(*album); }));
    const auto records = album->itemMediaFiles();
    // rfind() from position 0 can match at the very start alone, so 0 means the name begins with
    // this prefix. The record is keyed by a library address, not by the path of the song's file.
    EXPECT_EQ(records[0]->filename.rfind("ipod-library://item/", 0), 0u);
    EXPECT_EQ(records[0]->mediaType, MediaTypeAudio);
    ASSERT_TRUE(records[0]->previewImage);
    EXPECT_EQ(records[0]->previewImage->width, 160);
    EXPECT_EQ(records[0]->previewImage->height, 90);
    // Stored under the key: a later visit starts with the analysed record.
    EXPECT_EQ(database_->mediaFileWithFilename(records[0]->filename, false).album, "Blue Album");
    album->searchField()->setText("second");
    EXPECT_EQ(shown(*album), std::vector<std::string>{"Second Song"});
    album->searchField()->clear();

    // The picture is left in the build's media folder to be looked at; the test itself checks no
    // more than that it could be saved.
    const fs::path shots = test::mediaPath("screenshots");
    fs::create_directories(shots);
    EXPECT_TRUE(navigation_->grab().save(QString::fromStdString((shots / "album.png").string())));
}

// Whether a list shows any text: some pixels of its viewport differ from the empty background.
bool showsText(QListView* list) {
    const QImage image = list->viewport()->grab().toImage();
    // The bottom right pixel stands for the empty background, so the text sought must not reach
    // that corner. The scan covers the top 80 rows of pixels, or fewer in a lower view, and ends
    // at the first pixel that differs.
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    for (int y = 0; y < std::min(image.height(), 80); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                return true;
            }
        }
    }
    return false;
}

// A view of another type gives an empty string, which then fails the comparison with the expected
// sentence.
QString emptyText(QListView* list) {
    auto* files = dynamic_cast<FileItemListView*>(list);
    return files ? files->shownEmptyText() : QString();
}

TEST_F(DeviceLibraryScreensTest, EmptyLibrariesAndSearchesWithoutResultsSaySo) {
    topList()->openRow(1);
    auto* music = loadedTopList();
    music->searchField()->setFocus();
    QTest::keyClicks(music->searchField(), "zzz");
    ASSERT_TRUE(shown(*music).empty());
    // The sentence quotes the search as it was typed, between curly quotes.
    EXPECT_EQ(emptyText(music->listView()), "No results for \u201czzz\u201d.");
    EXPECT_TRUE(showsText(music->listView()));
    music->searchField()->clear();

    // Both folders exist and hold nothing, so the screens meet an empty library and not a missing
    // folder. The index is a file of its own, apart from the one the fixture's screens use.
    const fs::path empty = test::scratchFolder("empty-library");
    fs::create_directories(empty / "Music");
    fs::create_directories(empty / "Videos");
    const DeviceLibraryEnvironment environment{
        database_, &presenter_, (empty / "Music").string(), (empty / "Videos").string(),
        std::make_shared<DeviceLibraryIndex>((empty / "DeviceLibrary.sqlite").string())};
    MusicController noMusic(environment);
    MoviesController noMovies(environment);
    const std::pair<MediaItemListController*, std::string> screens[] = {
        {&noMusic, "No music yet. Albums in " + (empty / "Music").string() + " appear here."},
        {&noMovies, "No movies yet. Videos in " + (empty / "Videos").string() + " appear here."}};
    // These two screens are in no navigation controller, so each is sized and shown by hand before
    // its text can be drawn and grabbed.
    for (const auto& [screen, text] : screens) {
        screen->resize(640, 420);
        screen->show();
        ASSERT_TRUE(test::processEventsUntil([&] { return !screen->isLoading(); }));
        ASSERT_TRUE(shown(*screen).empty());
        EXPECT_EQ(emptyText(screen->listView()).toStdString(), text);
        EXPECT_TRUE(showsText(screen->listView())) << text;
    }
}

TEST_F(DeviceLibraryScreensTest, AnAlbumSongPlaysTheAlbumAsThePreferencesSay) {
    // Both values differ from what TearDown() restores, so finding them in the presentation below
    // shows that they were read from the preferences.
    Defaults::setInteger("RepeatModePreference", 2);
    Defaults::setBoolean("RandomShufflePreference", true);
    topList()->openRow(1);
    loadedTopList()->openRow(0);
    auto* album = topList();
    ASSERT_TRUE(test::processEventsUntil([&] { return allAnalysed(*album); }));
    // Return on the current row plays it, as a click does.
    album->listView()->setCurrentIndex(album->listView()->model()->index(1, 0));
    QTest::keyClick(album->listView(), Qt::Key_Return);
    ASSERT_EQ(presenter_.presented.size(), 1u);
    const auto& shown = presenter_.presented.front();
    // The second song is the one to start with, but the player gets the album's whole list in its
    // own order. Shuffling is asked for by the flag and not done to the list beforehand.
    EXPECT_EQ(shown.current, album->itemMediaFiles()[1]);
    EXPECT_EQ(shown.list, album->itemMediaFiles());
    EXPECT_EQ(shown.repeatMode, 2);
    EXPECT_TRUE(shown.shuffle);
}

TEST_F(DeviceLibraryScreensTest, AMoviePlaysTheMoviesOnceInOrderWhateverThePreferences) {
    // Repeat and shuffle are both turned on, so the 0 and false at the end show that movies leave
    // them aside.
    Defaults::setInteger("RepeatModePreference", 1);
    Defaults::setBoolean("RandomShufflePreference", true);
    topList()->openRow(0);
    auto* movies = qobject_cast<MoviesController*>(topList());
    ASSERT_NE(movies, nullptr);
    EXPECT_TRUE(movies->isLoading());
    ASSERT_EQ(loadedTopList(), movies);
    EXPECT_EQ(shown(*movies), std::vector<std::string>{"Library Movie"});
    // Codec and width are results of the analysis, so they can be compared after this wait and not
    // before.
    ASSERT_TRUE(test::processEventsUntil([&] { return allAnalysed(*movies); }));
    const auto record = movies->itemMediaFiles().front();
    EXPECT_EQ(record->mediaType, MediaTypeVideo);
    EXPECT_EQ(record->videoCodec, "h264");
    EXPECT_EQ(record->width, 320);
    movies->openRow(0);
    ASSERT_EQ(presenter_.presented.size(), 1u);
    EXPECT_EQ(presenter_.presented.front().current, record);
    EXPECT_EQ(presenter_.presented.front().repeatMode, 0);
    EXPECT_FALSE(presenter_.presented.front().shuffle);
}

}  // namespace
}  // namespace lorvane
