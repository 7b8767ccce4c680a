// The folder lists of Documents on a real store and real folders, driven as a user would.
#include "library/screens/documents_controller.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>

#include "documents_fixture.h"
#include "library/screens/name_dialog.h"
#include "library/screens/select_folder_controller.h"
#include "platform/defaults.h"
#include "platform/notification_center.h"
#include "platform/progress_overlay.h"
#include "support/eventually.h"

namespace lorvane {
namespace {

// Preferences of these tests stay in the build tree. Set before the first QSettings is made,
// which fixes the folder for the whole program.
[[maybe_unused]] const bool configInBuildTree = [] {
    // The lambda runs while the program's globals are set up, ahead of the test bodies. The bool
    // is there to have something to initialise. The last argument of setenv(), 1, replaces a value
    // the environment already has.
    const std::string folder = test::mediaPath("scratch/documents-config");
    std::filesystem::create_directories(folder);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    return true;
}();

// Receives the URLs the lists hand to the desktop, instead of starting another application.
class UrlRecorder : public QObject {
    Q_OBJECT

  public:
    // Between constructor and destructor, file: URLs opened through QDesktopServices arrive here.
    // Qt calls the handler by the name "open", so the method has to stay a slot of that name, and
    // the class needs Q_OBJECT and the moc include at the end of the file.
    UrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

  public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Drives the lists through what a user has at hand: bar buttons, row selection and the name
// dialog. Analysis runs in the background and dialogs may need some events before they show, so
// the helpers wait by handling events, not by sleeping.
class DocumentsControllerTest : public test::DocumentsFixture {
  protected:
    // Finds the action by its object name, at whatever depth below the controller; null if there
    // is none of that name.
    QAction* action(DocumentsController* controller, const char* name) {
        return controller->findChild<QAction*>(QString::fromLatin1(name));
    }
    // Waits until the dialog is there and visible. After a timeout the failure is recorded and the
    // last lookup is returned, which may be null.
    NameDialog* nameDialog(DocumentsController* controller) {
        NameDialog* dialog = nullptr;
        EXPECT_TRUE(test::processEventsUntil([&] {
            dialog = controller->findChild<NameDialog*>();
            return dialog && dialog->isVisible();
        }));
        return dialog;
    }
    void answerName(DocumentsController* controller, const QString& text) {
        NameDialog* dialog = nameDialog(controller);
        // An assertion in a helper leaves the helper alone; the test that called it goes on.
        ASSERT_NE(dialog, nullptr);
        // Typing over the selection replaces a name the dialog proposes, such as the old one in a
        // rename.
        dialog->field()->selectAll();
        QTest::keyClicks(dialog->field(), text);
        QTest::keyClick(dialog->field(), Qt::Key_Return);
        // processEvents() does not by itself carry out deleteLater() here, so the closed dialog is
        // deleted now. Left alive, it could be found by the next nameDialog() in place of the new
        // one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void selectNames(DocumentsController* controller, const std::vector<std::string>& names) {
        // selectRow() adds to what is selected, so the old selection goes first. Without names the
        // call just clears it.
        controller->listView()->clearSelection();
        for (const std::string& name : names) {
            // Rows are found by full path, and a path that is not listed gives a negative row.
            const int row = controller->model()->rowOfPath(controller->path() + "/" + name);
            ASSERT_GE(row, 0) << name;
            controller->selectRow(row);
        }
    }
    // True once every name given is analysed in the same try. Tests wait here before they open
    // media or compare records, because rows show up before their analysis is done.
    bool waitAnalysed(DocumentsController* controller, const std::vector<std::string>& names) {
        return test::processEventsUntil([&] {
            return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
                return analysed(*controller, name);
            });
        });
    }
};

TEST_F(DocumentsControllerTest, ListsFoldersFirstAndShowsWhatAnalysisLearned) {
    std::filesystem::create_directory(std::filesystem::path(documents_) / "b");
    std::filesystem::create_directory(std::filesystem::path(documents_) / "A");
    // A named pipe sorts first among the files: were it opened, the queue would hang on it.
    ASSERT_EQ(::mkfifo((std::filesystem::path(documents_) / "0 pipe").c_str(), 0600), 0);
    copyMedia("audio_video.mkv", "B movie.mkv");
    copyMedia("cover_art.mp3", "a song.mp3");
    // 1536 bytes are 1.5 times 1024, hence "1.5 Kb" below. The first byte of the name is not valid
    // UTF-8, and the name has to come through the list unchanged.
    writeFile("\xff notes.txt", std::string(1536, 'x'));

    DocumentsController* root = showDocuments();
    // Case does not count in the order: A comes before b, and "a song" before "B movie", though by
    // byte value the capital B would come first.
    EXPECT_EQ(names(*root), (std::vector<std::string>{"A", "b", "0 pipe", "a song.mp3",
                                                      "B movie.mkv", "\xff notes.txt"}));
    ASSERT_TRUE(waitAnalysed(root, {"B movie.mkv", "a song.mp3"}));

    EXPECT_EQ(rowText(*root, "B movie.mkv", FileItemModel::DetailsRole), "320x240, h264/aac");
    // A video shows its position and its length. Audio shows the length alone, until the
    // preference further down is turned on.
    EXPECT_EQ(rowText(*root, "B movie.mkv", FileItemModel::PositionRole), "00:00:00/00:00:03");
    EXPECT_EQ(rowText(*root, "a song.mp3", FileItemModel::PositionRole), "00:00:03");
    EXPECT_EQ(rowText(*root, "\xff notes.txt", FileItemModel::SizeRole), "1.5 Kb");
    EXPECT_EQ(rowText(*root, "A", FileItemModel::SizeRole), "");
    // This role gives the name of a placeholder as text or, for a row with a picture of its own, a
    // QImage. That is why the song below is checked by type.
    EXPECT_EQ(rowText(*root, "A", FileItemModel::PictureRole), "FolderPlaceholder");
    EXPECT_EQ(rowText(*root, "0 pipe", FileItemModel::PictureRole), "UnknownItemPlaceholder");
    EXPECT_EQ(rowText(*root, "B movie.mkv", FileItemModel::PictureRole), "VideoItemPlaceholder");
    // The song's cover is its picture.
    const int song = root->model()->rowOfPath(documents_ + "/a song.mp3");
    EXPECT_EQ(root->model()->index(song).data(FileItemModel::PictureRole).typeId(),
              QMetaType::QImage);
    // The records are in the store, keyed by path.
    EXPECT_EQ(database_->mediaFileWithFilename(documents_ + "/B movie.mkv").mediaType,
              MediaTypeVideo);

    // The remember-position preference changes the audio row once the lists are told.
    Defaults::setBoolean("RememberPositionForAudioFilesPreference", true);
    NotificationCenter::defaultCenter().post("RefreshMediaFilesNotification");
    EXPECT_TRUE(test::processEventsUntil([&] {
        return rowText(*root, "a song.mp3", FileItemModel::PositionRole) == "00:00:00/00:00:03";
    }));
    // The preference outlives this test, so it is put back.
    Defaults::setBoolean("RememberPositionForAudioFilesPreference", false);

    const QImage picture = navigation_->grab().toImage();
    const std::string shot = test::mediaPath("screenshots");
    std::filesystem::create_directories(shot);
    EXPECT_TRUE(picture.save(QString::fromStdString(shot + "/documents.png")));
}

// A series in a folder plays as numbered: episode 2 comes before episode 10.
TEST_F(DocumentsControllerTest, AFolderPlaysInNaturalOrder) {
    // Copied in an order that is neither the natural one nor that of plain text, which would be 1,
    // 10, 12, 2.
    for (const char* number : {"10", "2", "1", "12"}) {
        copyMedia("numbered_episode.mkv", std::string("Episode ") + number + ".mkv");
    }
    DocumentsController* root = showDocuments();
    ASSERT_TRUE(
        waitAnalysed(root, {"Episode 1.mkv", "Episode 2.mkv", "Episode 10.mkv", "Episode 12.mkv"}));
    // Opening episode 2 still hands over the whole folder, from episode 1 on.
    root->openRow(root->model()->rowOfPath(documents_ + "/Episode 2.mkv"));
    ASSERT_EQ(presenter_.presented.size(), 1u);
    std::vector<std::string> played;
    for (const auto& file : presenter_.presented.back().list) {
        // Drops the folder and the slash after it, so "/Episode 2.mkv" at the end of the path
        // becomes "Episode 2.mkv".
        played.push_back(file->filename.substr(documents_.size() + 1));
    }
    EXPECT_EQ(played, (std::vector<std::string>{"Episode 1.mkv", "Episode 2.mkv", "Episode 10.mkv",
                                                "Episode 12.mkv"}));
}

TEST_F(DocumentsControllerTest, OpensFoldersMediaAndOtherFiles) {
    std::filesystem::create_directory(std::filesystem::path(documents_) / "Movies");
    copyMedia("audio_video.mkv", "one.mkv");
    copyMedia("video_only.mkv", "two.mkv");
    copyMedia("audio_only.m4a", "song.m4a");
    writeFile("readme.txt");
    UrlRecorder urls;
    // Neither value is the one a video should get, so the video shows that it ignores them and the
    // song that it uses them.
    Defaults::setInteger("RepeatModePreference", 1);
    Defaults::setBoolean("RandomShufflePreference", true);

    DocumentsController* root = showDocuments();
    ASSERT_TRUE(waitAnalysed(root, {"one.mkv", "two.mkv", "song.m4a"}));

    root->openRow(root->model()->rowOfPath(documents_ + "/two.mkv"));
    ASSERT_EQ(presenter_.presented.size(), 1u);
    const auto& video = presenter_.presented.back();
    EXPECT_EQ(video.current->filename, documents_ + "/two.mkv");
    ASSERT_EQ(video.list.size(), 2u);  // the folder's videos only, in list order
    EXPECT_EQ(video.list[0]->filename, documents_ + "/one.mkv");
    EXPECT_EQ(video.repeatMode, 0);  // repeat and shuffle are for audio lists
    EXPECT_FALSE(video.shuffle);

    // Keyboard: Return on the current row opens it.
    root->listView()->setFocus();
    root->listView()->setCurrentIndex(
        root->listView()->model()->index(root->model()->rowOfPath(documents_ + "/song.m4a"), 0));
    QTest::keyClick(root->listView(), Qt::Key_Return);
    ASSERT_EQ(presenter_.presented.size(), 2u);
    // The song is alone in its list: the folder's two videos are left out, just as the song was
    // left out of theirs.
    EXPECT_EQ(presenter_.presented.back().list.size(), 1u);
    EXPECT_EQ(presenter_.presented.back().repeatMode, 1);
    EXPECT_TRUE(presenter_.presented.back().shuffle);
    Defaults::setInteger("RepeatModePreference", 0);
    Defaults::setBoolean("RandomShufflePreference", false);

    // A file that is not media goes to the desktop instead of the player. The recorder stands in
    // between, so no other program starts.
    root->openRow(root->model()->rowOfPath(documents_ + "/readme.txt"));
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened.front().toLocalFile().toStdString(), documents_ + "/readme.txt");

    root->openRow(root->model()->rowOfPath(documents_ + "/Movies"));
    // Opening a folder puts a new list on top of this one, with the folder's name as its title.
    ASSERT_NE(top(), root);
    EXPECT_EQ(top()->path(), documents_ + "/Movies");
    EXPECT_EQ(top()->title(), "Movies");
}

TEST_F(DocumentsControllerTest, AFileChosenBeforeItsAnalysisOpensWhenItArrives) {
    copyMedia("audio_video.mkv", "new.mkv");
    UrlRecorder urls;
    DocumentsController* root = showDocuments();
    // Chosen at once: the analysis is still on its way.
    root->openRow(root->model()->rowOfPath(documents_ + "/new.mkv"));
    // The type is not known yet, so nothing is presented. The choice has to be remembered until
    // the analysis arrives; the row is not opened a second time below.
    EXPECT_TRUE(presenter_.presented.empty());
    ASSERT_TRUE(test::processEventsUntil([&] { return !presenter_.presented.empty(); }));
    EXPECT_EQ(presenter_.presented.back().current->filename, documents_ + "/new.mkv");
    EXPECT_TRUE(urls.opened.isEmpty()) << "a movie never goes to another program";
}

TEST_F(DocumentsControllerTest, EditingButtonsFollowTheSelection) {
    std::filesystem::create_directory(std::filesystem::path(documents_) / "Folder");
    writeFile("a.txt");
    writeFile("b.txt");
    DocumentsController* root = showDocuments();
    root->setEditing(true);

    // A selection and the expected state of the five buttons, in the order Add, Move, Rename,
    // Delete, Lock.
    struct Case {
        std::vector<std::string> selected;
        bool add, move, rename, remove, lock;
    };
    // Adding and locking need an empty selection, renaming needs exactly one item, and moving and
    // deleting take one or several. Folders and files count alike.
    const Case cases[] = {
        {{}, true, false, false, false, true},
        {{"a.txt"}, false, true, true, true, false},
        {{"Folder"}, false, true, true, true, false},
        {{"a.txt", "b.txt"}, false, true, false, true, false},
        {{"Folder", "a.txt"}, false, true, false, true, false},
    };
    for (const Case& c : cases) {
        selectNames(root, c.selected);
        // Names the first selected item in a failure message, or says that nothing was selected.
        SCOPED_TRACE(c.selected.empty() ? std::string("nothing") : c.selected.front());
        EXPECT_EQ(action(root, "addFolderButton")->isEnabled(), c.add);
        EXPECT_EQ(action(root, "moveButton")->isEnabled(), c.move);
        EXPECT_EQ(action(root, "renameButton")->isEnabled(), c.rename);
        EXPECT_EQ(action(root, "deleteButton")->isEnabled(), c.remove);
        EXPECT_EQ(action(root, "lockButton")->isEnabled(), c.lock);
    }

    selectNames(root, {"a.txt"});
    // New bar buttons show, and old ones go, once their posted events are handled.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::string shots = test::mediaPath("screenshots");
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(navigation_->grab().save(QString::fromStdString(shots + "/documents-editing.png")));

    // Select all, then deselect all, by the bar button.
    selectNames(root, {});
    QAction* selectAll = action(root, "selectAllButton");
    EXPECT_EQ(selectAll->text(), "Select All");
    // The button's text follows the selection: with the folder and both files selected it turns to
    // Deselect All, and a second trigger takes the selection away again.
    selectAll->trigger();
    EXPECT_EQ(root->selectedRows().size(), 3u);
    EXPECT_EQ(selectAll->text(), "Deselect All");
    selectAll->trigger();
    EXPECT_TRUE(root->selectedRows().empty());

    // Searching: the list shows matches, case-insensitively, and every editing button is off.
    QTest::keyClicks(root->searchField(), "A.T");
    // Of Folder, a.txt and b.txt, just a.txt contains the search text.
    EXPECT_EQ(root->listView()->model()->rowCount(), 1);
    // Selecting the match would turn on Move, Rename and Delete in the full list; during a search
    // they stay off.
    selectNames(root, {"a.txt"});
    for (const char* name : {"addFolderButton", "moveButton", "renameButton", "deleteButton",
                             "lockButton", "selectAllButton"}) {
        EXPECT_FALSE(action(root, name)->isEnabled()) << name;
    }
    root->searchField()->clear();
    EXPECT_EQ(root->listView()->model()->rowCount(), 3);

    // Done leaves editing and the bar shows Edit again.
    action(root, "doneButton")->trigger();
    EXPECT_FALSE(root->isEditing());
    EXPECT_NE(navigation_->findChild<QToolButton*>(QStringLiteral("editButton")), nullptr);
}

TEST_F(DocumentsControllerTest, SearchFindsNamesAndCtrlFGoesThere) {
    writeFile("movie.avi");
    writeFile("song.mp3");
    DocumentsController* root = showDocuments();
    // Keyboard focus and shortcuts depend on an active window, so the test waits for that before
    // it sends keys.
    navigation_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(navigation_.get()));
    // The focus starts in the list, so finding it in the search field afterwards is the work of
    // the shortcut.
    root->listView()->setFocus();
    QTest::keySequence(root->listView(), QKeySequence::Find);
    EXPECT_TRUE(root->searchField()->hasFocus());
    QTest::keyClicks(root->searchField(), "MOV");
    ASSERT_EQ(root->listView()->model()->rowCount(), 1);
    EXPECT_EQ(root->listView()->model()->index(0, 0).data().toString(), "movie.avi");
}

TEST_F(DocumentsControllerTest, SearchIgnoresAccentsAndCaseAndReadsTheArtistAndAlbumLine) {
    writeFile("D\xc3\xa9j\xc3\xa0 vu.txt");  // "Déjà vu"
    // The literal is in two parts because a hex escape takes in every hex digit that follows.
    // Written as one, the C of COLE would be read as part of the escape.
    writeFile(
        "\xc3\x89"
        "COLE.txt");  // "ÉCOLE"
    writeFile("plain.txt");
    copyMedia("album_track1.mp3", "track.mp3");  // by The Testers, from the Blue Album
    DocumentsController* root = showDocuments();
    // The artist and album line comes from the analysis, so the searches for "testers" and "blue
    // alb" can match after this wait and not before.
    ASSERT_TRUE(waitAnalysed(root, {"track.mp3"}));
    // Each search is paired with the exact rows it must leave. Accents and case are ignored on
    // both sides: plain "deja" finds the accented name, and so does the same word in accented
    // capitals.
    const struct {
        const char* search;
        std::vector<std::string> found;
    } cases[] = {
        {"deja", {"D\xc3\xa9j\xc3\xa0 vu.txt"}},
        {"D\xc3\x89J\xc3\x80", {"D\xc3\xa9j\xc3\xa0 vu.txt"}},
        {"ecole",
         {"\xc3\x89"
          "COLE.txt"}},
        {"testers", {"track.mp3"}},
        {"blue alb", {"track.mp3"}},
        {"zzz", {}},
    };
    for (const auto& each : cases) {
        // Setting the text replaces the previous search, so nothing has to be cleared between the
        // cases.
        root->searchField()->setText(QString::fromUtf8(each.search));
        std::vector<std::string> shown;
        const QAbstractItemModel* list = root->listView()->model();
        for (int row = 0; row < list->rowCount(); ++row) {
            shown.push_back(list->index(row, 0).data().toString().toStdString());
        }
        EXPECT_EQ(shown, each.found) << each.search;
    }
}

TEST_F(DocumentsControllerTest, ANarrowWindowElidesNamesAndKeepsTheSizeColumn) {
    const std::string name =
        "A rather long file name that no narrow window has room for, kept whole on disk.txt";
    // 1536 bytes give a size text of some width, "1.5 Kb", for the pixel count at the end.
    writeFile(name, std::string(1536, 'x'));
    writeFile("short.txt", "x");
    DocumentsController* root = showDocuments();
    // Narrower than a row used to be: 320 pixels, beside a scroll bar.
    navigation_->setMinimumWidth(0);
    // resize() does not go below a widget's minimum width, so the minimum was dropped just before.
    navigation_->resize(260, 420);
    QListView* list = root->listView();
    ASSERT_TRUE(test::processEventsUntil([&] { return list->viewport()->width() < 300; }))
        << list->viewport()->width();
    QCoreApplication::processEvents();

    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    // A maximum of 0 means there is nothing to scroll to sideways. A hidden bar alone would not
    // show that.
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    const int row = root->model()->rowOfPath(documents_ + "/" + name);
    // A row of the controller's model is used as a row of the view's model here, which holds
    // because no search is narrowing the list.
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    EXPECT_LE(rect.right(), list->viewport()->width()) << "the row is as wide as the window";

    // The size stays at the right end of the row: secondary text in its last 60 pixels.
    const QImage image = list->viewport()->grab().toImage();
    // A pixel near the row's bottom right corner stands for the background; no text reaches that
    // far down.
    const QRgb background = image.pixel(rect.right() - 2, rect.bottom() - 3);
    int inked = 0;
    for (int y = rect.top() + 2; y < rect.bottom() - 2; ++y) {
        // Counts the pixels that differ in 58 columns, from 60 to 3 pixels left of the row's edge.
        // The margins of 2 keep the edges of the row out, and asking for more than 20 keeps a few
        // stray pixels from passing for text.
        for (int x = rect.right() - 60; x < rect.right() - 2; ++x) {
            inked += image.pixel(x, y) != background;
        }
    }
    EXPECT_GT(inked, 20) << "no size drawn at the right";
    const std::string shot = test::mediaPath("screenshots");
    std::filesystem::create_directories(shot);
    EXPECT_TRUE(navigation_->grab().save(QString::fromStdString(shot + "/documents-narrow.png")));
}

TEST_F(DocumentsControllerTest, CreatesAndRenamesWithoutEverReplacing) {
    copyMedia("audio_only.m4a", "movie.m4a");
    writeFile("taken.m4a");
    writeFile("README");
    DocumentsController* root = showDocuments();
    ASSERT_TRUE(waitAnalysed(root, {"movie.m4a"}));
    // The id tells whether the rename below carries this record along or leaves the new path with
    // another one.
    const int64_t recordID = database_->mediaFileWithFilename(documents_ + "/movie.m4a").objectID;

    // Create a folder: the button is off until there is a name.
    root->setEditing(true);
    action(root, "addFolderButton")->trigger();
    NameDialog* dialog = nameDialog(root);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    answerName(root, "New Folder");
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(documents_) / "New Folder"));
    EXPECT_EQ(names(*root).front(), "New Folder");
    // A finished action ends editing, so the steps below turn it on again before they use a
    // button.
    EXPECT_FALSE(root->isEditing());

    // The same name again, and names that are no names, fail with the message.
    for (const QString& bad :
         {QStringLiteral("New Folder"), QStringLiteral(".."), QStringLiteral("a/b")}) {
        root->setEditing(true);
        action(root, "addFolderButton")->trigger();
        // The first name is taken by now, ".." means the parent folder, and "a/b" is a path and
        // not a name.
        answerName(root, bad);
        ASSERT_NE(alert(), nullptr) << bad.toStdString();
        EXPECT_EQ(alert()->informativeText(), "Cannot create directory");
        clickAlertButton("okButton");
    }

    // Rename keeps the extension; the record follows the file.
    root->setEditing(true);
    selectNames(root, {"movie.m4a"});
    action(root, "renameButton")->trigger();
    // The field leaves the extension out: "movie" stands for movie.m4a, and "film" typed over it
    // gives film.m4a.
    EXPECT_EQ(nameDialog(root)->text(), "movie");
    answerName(root, "film");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(documents_) / "film.m4a"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(documents_) / "movie.m4a"));
    EXPECT_GE(root->model()->rowOfPath(documents_ + "/film.m4a"), 0);
    EXPECT_EQ(database_->mediaFileWithFilename(documents_ + "/film.m4a").objectID, recordID);

    // Onto an existing name: refused, both files as they were.
    root->setEditing(true);
    selectNames(root, {"film.m4a"});
    action(root, "renameButton")->trigger();
    // With the kept extension this becomes taken.m4a, the file written at the start.
    answerName(root, "taken");
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->informativeText(), "Cannot rename file");
    clickAlertButton("okButton");
    // The other file is real media and this one has four bytes, so its size shows that it was not
    // replaced.
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(documents_) / "taken.m4a"), 4u);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(documents_) / "film.m4a"));

    // A file without an extension gets no trailing dot.
    root->setEditing(true);
    selectNames(root, {"README"});
    action(root, "renameButton")->trigger();
    answerName(root, "NOTES");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(documents_) / "NOTES"));

    // A folder is renamed with its records and its lock.
    database_->addPasswordFolder(documents_ + "/New Folder");
    root->setEditing(true);
    selectNames(root, {"New Folder"});
    action(root, "renameButton")->trigger();
    answerName(root, "Renamed");
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(documents_) / "Renamed"));
    EXPECT_TRUE(database_->isPasswordFolder(documents_ + "/Renamed"));
}

TEST_F(DocumentsControllerTest, DeletesAfterConfirmation) {
    std::filesystem::create_directories(std::filesystem::path(documents_) / "Folder" / "Inner");
    copyMedia("audio_only.m4a", "Folder/Inner/deep.m4a");
    copyMedia("audio_only.m4a", "one.m4a");
    writeFile("two.txt");
    writeFile("three.txt");
    DocumentsController* root = showDocuments();
    // The list shows the top folder, so one.m4a is the file to wait for; deep.m4a lies two folders
    // further down.
    ASSERT_TRUE(waitAnalysed(root, {"one.m4a"}));
    const int64_t deep =
        database_->mediaFileWithFilename(documents_ + "/Folder/Inner/deep.m4a").objectID;
    const int64_t one = database_->mediaFileWithFilename(documents_ + "/one.m4a").objectID;
    database_->addPasswordFolder(documents_ + "/Folder/Inner");

    // Cancel keeps everything.
    root->setEditing(true);
    selectNames(root, {"one.m4a"});
    action(root, "deleteButton")->trigger();
    ASSERT_TRUE(test::processEventsUntil([this] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->informativeText(), "Are you sure you want to delete \"one.m4a\"?");
    clickAlertButton("cancelButton");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(documents_) / "one.m4a"));

    // Several at once, a folder among them: files, records and locks go.
    selectNames(root, {"Folder", "one.m4a", "two.txt"});
    action(root, "deleteButton")->trigger();
    ASSERT_TRUE(test::processEventsUntil([this] { return alert() != nullptr; }));
    // A single item is asked about by name, several by their number.
    EXPECT_EQ(alert()->informativeText(), "Are you sure you want to delete 3 selected items?");
    clickAlertButton("confirmButton");
    EXPECT_EQ(names(*root), (std::vector<std::string>{"three.txt"}));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(documents_) / "Folder"));
    EXPECT_FALSE(root->isEditing());
    EXPECT_FALSE(database_->isPasswordFolder(documents_ + "/Folder/Inner"));
    // A lookup gives a result for a deleted file too, so what is checked is that the old id does
    // not come back.
    EXPECT_NE(database_->mediaFileWithFilename(documents_ + "/one.m4a", false).objectID, one);
    EXPECT_NE(
        database_->mediaFileWithFilename(documents_ + "/Folder/Inner/deep.m4a", false).objectID,
        deep);

    // The Delete key outside editing asks about the current row.
    root->listView()->setCurrentIndex(root->listView()->model()->index(0, 0));
    QTest::keyClick(root->listView(), Qt::Key_Delete);
    ASSERT_TRUE(test::processEventsUntil([this] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->informativeText(), "Are you sure you want to delete \"three.txt\"?");
    clickAlertButton("confirmButton");
    EXPECT_TRUE(names(*root).empty());
}

TEST_F(DocumentsControllerTest, MovesIntoAChosenFolderWithoutReplacing) {
    std::filesystem::create_directories(std::filesystem::path(documents_) / "Target");
    copyMedia("audio_only.m4a", "a.m4a");
    // Both files are called b.txt but differ in text, "new" here and "old" in Target, so a
    // replaced file would show.
    writeFile("b.txt", "new");
    std::ofstream(std::filesystem::path(documents_) / "Target" / "b.txt") << "old";
    DocumentsController* root = showDocuments();
    ASSERT_TRUE(waitAnalysed(root, {"a.m4a"}));
    const int64_t record = database_->mediaFileWithFilename(documents_ + "/a.m4a").objectID;

    root->setEditing(true);
    selectNames(root, {"a.m4a", "b.txt"});
    action(root, "moveButton")->trigger();
    // The picker deletes itself once closed.
    QPointer<QDialog> picker;
    ASSERT_TRUE(test::processEventsUntil([&] {
        picker = root->findChild<QDialog*>(QStringLiteral("folderPicker"));
        return picker && picker->isVisible();
    }));
    // It opens at the current folder, where Move is off; the subfolder opens a page of its own.
    auto* navigation = picker->findChild<NavigationController*>();
    auto* page = qobject_cast<SelectFolderController*>(navigation->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->moveAction()->isEnabled());
    ASSERT_EQ(page->list()->count(), 1);
    // A mouse click in the middle of the one row, which is Target.
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {},
                      page->list()->visualItemRect(page->list()->item(0)).center());
    // The click put a second page on top, so the top screen is asked for again; the old pointer
    // still means the first page.
    page = qobject_cast<SelectFolderController*>(navigation->topViewController());
    EXPECT_EQ(page->path(), documents_ + "/Target");
    ASSERT_TRUE(page->moveAction()->isEnabled());
    page->moveAction()->trigger();

    // b.txt is there already: it stays, with a message; a.m4a moves with its record.
    ASSERT_TRUE(test::processEventsUntil([this] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->informativeText(), "Cannot move file \"b.txt\"");
    clickAlertButton("okButton");
    EXPECT_EQ(names(*root), (std::vector<std::string>{"Target", "b.txt"}));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(documents_) / "Target" / "a.m4a"));
    std::ifstream old(std::filesystem::path(documents_) / "Target" / "b.txt");
    std::string text;
    old >> text;
    EXPECT_EQ(text, "old");
    // The same id under the new path shows that the record moved with the file and was not made
    // anew.
    EXPECT_EQ(database_->mediaFileWithFilename(documents_ + "/Target/a.m4a").objectID, record);
    EXPECT_TRUE(test::processEventsUntil([&] { return !picker || !picker->isVisible(); }));
}

// A folder of Documents that leads to another file system (/dev/shm): the move copies there in
// the background under the progress indicator, instead of failing.
TEST_F(DocumentsControllerTest, MovesAcrossFileSystemsInTheBackground) {
    // mkdtemp() writes the name it made over the six X, so this has to be an array that can be
    // changed.
    char far[] = "/dev/shm/lorvane-far-XXXXXX";
    if (!std::filesystem::is_directory("/dev/shm") || !mkdtemp(far)) {
        GTEST_SKIP() << "no /dev/shm";
    }
    struct stat here, there;
    ASSERT_EQ(stat(documents_.c_str(), &here), 0);
    ASSERT_EQ(stat(far, &there), 0);
    // With equal device numbers a plain rename would do, and the copy would go untested. The new
    // folder is removed before the test is skipped.
    if (here.st_dev == there.st_dev) {
        std::filesystem::remove_all(far);
        GTEST_SKIP() << "Documents is on /dev/shm's file system";
    }
    // The link makes the other file system reachable from the picker, which starts at Documents
    // and lists the link like a folder.
    std::filesystem::create_directory_symlink(far, std::filesystem::path(documents_) / "Far");
    // 5 << 20 is 5 times 1,048,576, or 5,242,880 bytes.
    const std::string content(5 << 20, 'm');
    writeFile("big.bin", content);
    DocumentsController* root = showDocuments();

    root->setEditing(true);
    selectNames(root, {"big.bin"});
    action(root, "moveButton")->trigger();
    QDialog* picker = nullptr;
    ASSERT_TRUE(test::processEventsUntil([&] {
        picker = root->findChild<QDialog*>(QStringLiteral("folderPicker"));
        return picker && picker->isVisible();
    }));
    auto* navigation = picker->findChild<NavigationController*>();
    auto* page = qobject_cast<SelectFolderController*>(navigation->topViewController());
    ASSERT_EQ(page->list()->count(), 1);
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {},
                      page->list()->visualItemRect(page->list()->item(0)).center());
    page = qobject_cast<SelectFolderController*>(navigation->topViewController());
    ASSERT_EQ(page->path(), documents_ + "/Far");
    page->moveAction()->trigger();

    // The indicator shows at once; the list stays until the file has arrived.
    auto* progress = root->findChild<ProgressOverlay*>(QStringLiteral("moveProgress"));
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(progress->text().startsWith("Moving"));
    ASSERT_TRUE(test::processEventsUntil([&] { return !progress->isVisible(); }));
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(names(*root), (std::vector<std::string>{"Far"}));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(documents_) / "big.bin"));
    std::ifstream moved(std::filesystem::path(far) / "big.bin", std::ios::binary);
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both five-megabyte strings if
    // they differed.
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(moved), {}) == content);
    std::filesystem::remove_all(far);
}

TEST_F(DocumentsControllerTest, WatcherAddsAndRemovesRows) {
    DocumentsController* root = showDocuments();
    EXPECT_TRUE(names(*root).empty());
    // These appear after the list was shown and nothing asks it to reload, so their rows come from
    // watching the folder.
    copyMedia("audio_only.m4a", "arrived.m4a");
    std::filesystem::create_directory(std::filesystem::path(documents_) / "New");
    ASSERT_TRUE(waitAnalysed(root, {"arrived.m4a"}));
    EXPECT_EQ(names(*root), (std::vector<std::string>{"New", "arrived.m4a"}));

    std::filesystem::rename(std::filesystem::path(documents_) / "arrived.m4a",
                            std::filesystem::path(documents_) / "renamed.m4a");
    // One row goes and another comes. The test waits for the final list, since a state in between
    // may show something else.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return names(*root) == std::vector<std::string>{"New", "renamed.m4a"};
    }));
    std::filesystem::remove(std::filesystem::path(documents_) / "renamed.m4a");
    EXPECT_TRUE(
        test::processEventsUntil([&] { return names(*root) == std::vector<std::string>{"New"}; }));
}

// Names are bytes: one that is not UTF-8 lists, keeps its bytes through an unchanged rename,
// takes a new name and is deleted.
TEST_F(DocumentsControllerTest, NamesThatAreNotUtf8StayUsable) {
    const std::string odd = "caf\xe9.txt";  // Latin-1, as old archives unpack
    writeFile(odd);
    // Neither byte can occur in UTF-8, so no part of this name can be read as text.
    writeFile("\xfe\xff");
    DocumentsController* root = showDocuments();
    ASSERT_EQ(names(*root), (std::vector<std::string>{odd, "\xfe\xff"}));

    root->setEditing(true);
    selectNames(root, {odd});
    action(root, "renameButton")->trigger();
    // The field is left untouched. It cannot spell the byte \xe9, so confirming has to keep the
    // name's own bytes and not write back the characters it shows.
    QTest::mouseClick(nameDialog(root)->confirmButton(), Qt::LeftButton);  // as shown
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(documents_) / odd));
    // The name already exists, but as the file's own; keeping it is not a clash and brings no
    // message.
    EXPECT_EQ(alert(), nullptr);

    root->setEditing(true);
    selectNames(root, {odd});
    action(root, "renameButton")->trigger();
    answerName(root, "cafe");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(documents_) / "cafe.txt"));
    EXPECT_EQ(names(*root), (std::vector<std::string>{"cafe.txt", "\xfe\xff"}));

    // Row 1 is the name of two odd bytes, after cafe.txt.
    root->listView()->setCurrentIndex(root->listView()->model()->index(1, 0));
    QTest::keyClick(root->listView(), Qt::Key_Delete);
    clickAlertButton("confirmButton");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(documents_) / "\xfe\xff"));
    EXPECT_EQ(names(*root), (std::vector<std::string>{"cafe.txt"}));
}

// A saved stream whose server accepts and then never answers keeps its analysis busy; leaving
// the folder must not wait for it, and the analysis then lets go of the server.
TEST_F(DocumentsControllerTest, LeavingAFolderDoesNotWaitForARunningAnalysis) {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0, so the system picks a free one. getsockname() reads it back below for
    // the stream's address.
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
    // Stays -1 until a client is accepted. It is atomic because the acceptor thread sets it and
    // the test reads it.
    std::atomic<int> client = -1;
    // accept() blocks until someone connects, so it gets a thread of its own while the test opens
    // the folder.
    std::thread acceptor([&] { client = ::accept(server, nullptr, nullptr); });

    std::filesystem::create_directory(std::filesystem::path(documents_) / "Radio");
    // The port is held in network byte order, so ntohs() turns it round before it goes into the
    // text.
    writeFile("Radio/slow.stream",
              "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/live\n");
    DocumentsController* root = showDocuments();
    root->openRow(root->model()->rowOfPath(documents_ + "/Radio"));
    DocumentsController* radio = top();
    ASSERT_NE(radio, root);
    // A stream is listed without its extension, and its size is left empty.
    EXPECT_EQ(rowText(*radio, "slow.stream", Qt::DisplayRole), "slow");
    EXPECT_EQ(rowText(*radio, "slow.stream", FileItemModel::SizeRole), "");
    // The join blocks this thread without handling events, so the analysis has to connect from
    // another thread for the test to get past it.
    acceptor.join();  // the analysis has connected and now waits for an answer
    ASSERT_GE(client.load(), 0);

    navigation_->popViewController();
    // Deletes the popped list now, while the server is still silent. If the list waited for its
    // analysis, the test would be stuck at this point.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(top(), root);
    // The list is gone; its analysis is interrupted and hangs up (its request is read and
    // dropped on the way).
    EXPECT_TRUE(test::eventually([&] {
        char buffer[512];
        // recv() returns 0 once the other side has closed. A positive count is part of the
        // request, and -1 means that nothing has come yet; in both cases the next try reads on.
        // MSG_DONTWAIT keeps a try from blocking.
        return ::recv(client, buffer, sizeof buffer, MSG_DONTWAIT) == 0;
    }));
    ::close(client);
    ::close(server);
}

}  // namespace
}  // namespace lorvane

#include "documents_controller_test.moc"
