// The application frame on the offscreen platform: the menu and its managers, the preferences
// screen, the support mail and the files handed over, with a real store and a real folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <Poco/Exception.h>
#include <Poco/Net/FTPClientSession.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include "app/file_manager_controller.h"
#include "app/folder_lock_prompt.h"
#include "app/forwarding_subtitle_render.h"
#include "app/menu_controller.h"
#include "app/player_video_view.h"
#include "app/preferences.h"
#include "app/preferences_controller.h"
#include "app/support_mail.h"
#include "library/database.h"
#include "library/screens/password_controller.h"
#include "library/screens/player_presenter.h"
#include "library/screens/upnp_controller.h"
#include "output/gl_video_render.h"
#include "output/gl_view.h"
#include "platform/defaults.h"
#include "platform/navigation_controller.h"
#include "platform/notification_center.h"
#include "platform/root_view_controller.h"
#include "platform/theme.h"
#include "subtitles/screens/subtitles_settings_controller.h"
#include "subtitles/subtitle_view.h"
#include "support/qt_events.h"
#include "support/test_media.h"
#include "transfer/screens/ftp_file_manager_controller.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// This program's preferences live in a folder of its own, chosen before the first QSettings.
const fs::path kConfig = [] {
    const auto folder =
        fs::temp_directory_path() / ("lorvane-shell-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    return folder;
}();

// QSettings may hold changes in memory, so they are written out first. Reading the raw file shows
// the key names and values as they are stored, which a read through Defaults would not.
QString iniText() {
    Defaults::sync();
    std::ifstream in(kConfig / "lorvane/lorvane.ini");
    return QString::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

// The arguments of one call to play. The repeat mode starts at -1 so that an entry nobody filled
// in differs from the stored default of 0.
struct Presented {
    std::shared_ptr<MediaFile> current;
    std::vector<std::shared_ptr<MediaFile>> files;
    int repeatMode = -1;
    bool shuffle = false;
};

// The player screen needs GL, which the offscreen platform lacks: the tests see what would be
// played.
class RecordingPresenter : public PlayerPresenter {
  public:
    // Besides recording the call, this reports a player as open from now on. The menu then has
    // something to dismiss when a second file is handed over.
    void presentMediaPlayer(std::shared_ptr<MediaFile> current,
                            std::vector<std::shared_ptr<MediaFile>> files, int repeatMode,
                            bool shuffle) override {
        presented.push_back({std::move(current), std::move(files), repeatMode, shuffle});
        showing = true;
    }
    bool isPresentingMediaPlayer() const override { return showing; }
    void dismissMediaPlayer(bool) override {
        showing = false;
        ++dismissals;
    }
    std::vector<Presented> presented;
    bool showing = false;
    int dismissals = 0;
};

// The password screen comes with the documents browser: this one remembers what was asked and
// grants it when the test says so.
class RecordingLockPrompt : public FolderLockPrompt {
  public:
    explicit RecordingLockPrompt(std::shared_ptr<Database> database)
        : database_(std::move(database)) {}
    // The answer comes from the same database the menu uses, so a test locks a folder simply by
    // adding it with addPasswordFolder.
    bool isLocked(const std::string& folder) override {
        return database_->isPasswordFolder(folder);
    }
    // Nothing is granted here: the callback is kept until accept(), which lets a test look at the
    // window while the question is still open. A new request replaces the callback of the one
    // before.
    void requestPassword(QWidget*, bool cancellable, std::function<void()> accepted) override {
        requests.push_back(cancellable);
        pending = std::move(accepted);
    }
    // The callback is moved out and the slot emptied before it runs, so a callback that asks for
    // another password can store its own without losing it. A request must be pending, since
    // calling an empty std::function throws.
    void accept() {
        auto run = std::move(pending);
        pending = nullptr;
        run();
    }
    std::vector<bool> requests;  // whether each request could be cancelled
    std::function<void()> pending;

  private:
    std::shared_ptr<Database> database_;
};

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home = test::scratchFolder("home");
        documents = (home / "Documents").string();
        fs::create_directories(documents);
        // All tests of this program share one settings file, so values stored by the test before
        // are dropped here. The defaults must be registered after this, or they would be wiped
        // too.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "lorvane", "lorvane").clear();
        theme::apply(*qApp);
        registerDefaultPreferences({1.0, true});
        database = std::make_shared<Database>((home / "Database.sqlite").string());
        prompt = std::make_unique<RecordingLockPrompt>(database);
        // The lambda reads mailWorks at each call, so a test can make the mail program fail
        // halfway through by changing the member.
        mail = std::make_unique<SupportMail>([this](const QUrl& url) {
            mailed.push_back(url);
            return mailWorks;
        });
    }

    // Builds the window as a program start would, from whatever the preferences and the database
    // hold at that moment. The menu is given plain pointers to the presenter, prompt and mail,
    // which live in the fixture and so outlast a window held by the test body. A second call
    // points menu at the new window's controller.
    std::unique_ptr<RootViewController> makeWindow() {
        auto window = std::make_unique<RootViewController>();
        fs::create_directories(home / "Library" / "Streams");
        menu = new MenuController(
            window.get(),
            {documents, database, &presenter, prompt.get(), mail.get(),
             (home / "Library" / "Streams").string(), (home / "Music").string(),
             (home / "Videos").string(), (home / "Library" / "DeviceLibrary.sqlite").string()});
        // The simulated clicks below need a shown window with a real size, since they are aimed at
        // the positions of rows and buttons.
        window->resize(1000, 640);
        window->show();
        return window;
    }

    // The alert of a desktop without a mail program: the address, selectable, and a button
    // that copies it.
    static void expectAddressToCopy(QMessageBox* alert) {
        EXPECT_EQ(alert->windowTitle(), "No mail program");
        EXPECT_TRUE(alert->informativeText().contains(LORVANE_SUPPORT_EMAIL))
            << alert->informativeText().toStdString();
        EXPECT_TRUE(alert->textInteractionFlags() & Qt::TextSelectableByMouse);
        auto* copy = alert->findChild<QPushButton*>(QStringLiteral("copyAddressButton"));
        ASSERT_NE(copy, nullptr);
        // Emptied first, so an address left by an earlier copy cannot satisfy the check.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(copy, Qt::LeftButton);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), LORVANE_SUPPORT_EMAIL);
        EXPECT_TRUE(alert->isVisible()) << "copying leaves the address in view";
        // The copy button and one more, which is left to close the alert.
        EXPECT_EQ(alert->buttons().size(), 2);
    }

    QListWidget* rows() const { return menu->findChild<QListWidget*>(QStringLiteral("menuList")); }
    // Chooses a row through a real mouse click, so the signals of the list and the closing of the
    // menu are tested too, not just the controller's methods.
    void clickRow(int row) {
        QListWidget* list = rows();
        // As a user does: the menu shows first (a covered menu takes no clicks or keys).
        if (auto* root = qobject_cast<RootViewController*>(list->window());
            root && !root->isMenuRevealed()) {
            root->revealMenu();
        }
        // The item's rectangle is measured in the viewport, not in the list with its frame, so the
        // click has to go to the viewport as well.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }

    fs::path home;
    std::string documents;
    std::shared_ptr<Database> database;
    RecordingPresenter presenter;
    std::unique_ptr<RecordingLockPrompt> prompt;
    std::unique_ptr<SupportMail> mail;
    std::vector<QUrl> mailed;
    bool mailWorks = true;
    MenuController* menu = nullptr;
};

// On a first start the stored manager is 0, so the file manager is on top without a click.
TEST_F(ShellTest, TheMenuHasItsNineRowsInOrder) {
    auto window = makeWindow();
    QStringList texts;
    for (int row = 0; row < rows()->count(); ++row) {
        texts << rows()->item(row)->text();
        EXPECT_FALSE(rows()->item(row)->icon().isNull()) << row;
    }
    EXPECT_EQ(texts, QStringList({"File Manager", "Recent", "Streams", "Music and Videos",
                                  "UPnP/DLNA", "HTTP Server", "FTP Server", "Settings",
                                  "Support"}));
    EXPECT_EQ(menu->width(), RootViewController::kMenuWidth);
    EXPECT_EQ(window->topWidget(), menu->fileManager());
}

// Two windows in separate scopes act as two starts of the program: the first is gone before the
// second is built, and only the stored preference passes between them.
TEST_F(ShellTest, TheChosenManagerIsRememberedForTheNextStart) {
    {
        auto window = makeWindow();
        clickRow(MenuController::StreamsRow);
        EXPECT_EQ(window->topWidget(), menu->streamsManager());
        EXPECT_EQ(window->topWidget()->x(), 0);
        // The stored number is the manager's own and not the row: Streams is the third row, index
        // 2, but is stored as 1.
        EXPECT_EQ(Defaults::integer(kCurrentManagerPreference, -1), 1);
        EXPECT_TRUE(iniText().contains("CurrentManagerPreference=1"));

        // Library and media servers are shown without being remembered.
        clickRow(MenuController::IPodLibraryRow);
        EXPECT_EQ(window->topWidget(), menu->managerForRow(MenuController::IPodLibraryRow));
        EXPECT_EQ(Defaults::integer(kCurrentManagerPreference, -1), 1);
    }
    {
        auto window = makeWindow();
        // Shows that the library chosen last was not remembered: the new window opens on the
        // streams, and the menu marks that row as current.
        EXPECT_EQ(window->topWidget(), menu->streamsManager());
        EXPECT_EQ(rows()->currentRow(), MenuController::StreamsRow);
        clickRow(MenuController::FileManagerRow);
        EXPECT_EQ(window->topWidget(), menu->fileManager());
        EXPECT_EQ(Defaults::integer(kCurrentManagerPreference, -1), 0);
    }
}

// The first three rows put a navigation stack on top, whose title is a label inside it. The two
// servers open as the menu's presented screen and carry their name as the window title, so they
// are checked in a loop of their own.
TEST_F(ShellTest, PlaceholderPagesCarryTheirTitles) {
    auto window = makeWindow();
    const std::vector<std::pair<int, QString>> pages = {
        {MenuController::StreamsRow, "Streams"},
        {MenuController::IPodLibraryRow, "Music and Videos"},
        {MenuController::UPnPRow, "UPnP/DLNA"},
    };
    for (const auto& [row, title] : pages) {
        clickRow(row);
        auto* manager = qobject_cast<NavigationController*>(window->topWidget());
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->findChild<QLabel*>(QStringLiteral("navigationTitle"))->text(), title);
    }
    for (const auto& [row, title] :
         std::vector<std::pair<int, QString>>{{MenuController::HttpServerRow, "HTTP Server"},
                                              {MenuController::FtpServerRow, "FTP Server"}}) {
        clickRow(row);
        ASSERT_NE(menu->presentedScreen(), nullptr);
        EXPECT_EQ(window->topWidget(), menu->presentedScreen()) << "in the window, not over it";
        EXPECT_EQ(menu->presentedScreen()->windowTitle(), title);
        EXPECT_TRUE(menu->presentedScreen()->isVisible());
        EXPECT_FALSE(window->isMenuRevealed()) << "the menu closes";
    }
}

// The title alone would also fit an empty page, so this checks the type of the screen inside and
// its refresh button.
TEST_F(ShellTest, TheUPnPRowShowsTheMediaServerList) {
    auto window = makeWindow();
    clickRow(MenuController::UPnPRow);
    auto* manager = qobject_cast<NavigationController*>(window->topWidget());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager, menu->upnpManager());
    EXPECT_NE(qobject_cast<UPnPController*>(manager->topViewController()), nullptr);
    EXPECT_NE(manager->findChild<QToolButton*>(QStringLiteral("refreshButton")), nullptr);
}

// The "FTP Server" row serves Documents; a rename by a client carries the record (and its resume
// point) along, and Stop leaves the screen and the server.
TEST_F(ShellTest, TheFtpServerScreenServesDocumentsAndRecordsFollowARename) {
    const std::string movie = documents + "/movie.mkv";
    std::ofstream(movie) << "not really a movie";
    MediaFile record = database->mediaFileWithFilename(movie);
    record.position = 0.5;
    // The resume point is stored under the old name before the server starts, so finding 0.5 under
    // the new name later proves that the record moved instead of being made anew.
    database->updateMediaFile(record);

    auto window = makeWindow();
    clickRow(MenuController::FtpServerRow);
    ASSERT_NE(menu->presentedScreen(), nullptr);
    auto* screen = menu->presentedScreen()->findChild<FTPFileManagerController*>();
    ASSERT_NE(screen, nullptr);
    // The screen only serves when the machine has an address, so without one the test is skipped
    // rather than failed.
    if (!screen->serving()) {
        GTEST_SKIP() << "this machine has no network address to serve on";
    }
    {
        // These client calls block the test's thread, so the server has to answer without the help
        // of the event loop. The inner scope ends the session before the server is stopped.
        Poco::Net::FTPClientSession ftp("127.0.0.1", screen->port(), "anonymous", "lorvane@");
        ftp.rename("movie.mkv", "film.mkv");
        ftp.close();
    }
    const std::string film = documents + "/film.mkv";
    EXPECT_TRUE(fs::exists(film));
    // The file has its new name as soon as the client returns, but the record may follow through
    // the event loop, so events are processed until it does.
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return database->mediaFileWithFilename(film, false).position == 0.5; }));

    // Read before stop(), because the screen may be deleted once it is dismissed. The QPointer
    // beside it turns null in that case, and a screen merely hidden is accepted too.
    const uint16_t port = screen->port();
    QPointer<QWidget> sheet = menu->presentedScreen();
    screen->stop();
    EXPECT_TRUE(test::processEventsUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
    // The client connects in its constructor, so the exception shows that nothing listens on the
    // old port any more.
    EXPECT_THROW(Poco::Net::FTPClientSession("127.0.0.1", port), Poco::Exception);
}

// The lock matters only when the file manager is about to be shown: at a start on the streams
// nothing is asked, and the question comes with the click on its row.
TEST_F(ShellTest, ALockedFileManagerAsksBeforeItIsShown) {
    Defaults::setInteger(kCurrentManagerPreference, 1);
    database->addPasswordFolder(documents);
    auto window = makeWindow();
    menu->checkStartPassword();
    EXPECT_TRUE(prompt->requests.empty()) << "the streams are shown, not the locked folder";

    clickRow(MenuController::FileManagerRow);
    // The single true means one request so far, and one that can be cancelled, unlike the request
    // at the start in the next test.
    ASSERT_EQ(prompt->requests, std::vector<bool>{true});
    EXPECT_EQ(window->topWidget(), menu->streamsManager());
    // The choice is stored when the row is clicked, before the password is accepted, while the
    // streams are still the visible screen.
    EXPECT_EQ(Defaults::integer(kCurrentManagerPreference, -1), 0);
    prompt->accept();
    EXPECT_EQ(window->topWidget(), menu->fileManager());

    // Choosing the manager already shown asks nothing.
    clickRow(MenuController::FileManagerRow);
    EXPECT_EQ(prompt->requests.size(), 1u);
}

// The fresh preferences name the file manager, so the locked folder would be the first screen
// seen. The one request has to be without cancel.
TEST_F(ShellTest, ALockedDocumentsFolderAsksAtStartWithoutCancel) {
    database->addPasswordFolder(documents);
    auto window = makeWindow();
    menu->checkStartPassword();
    EXPECT_EQ(prompt->requests, std::vector<bool>{false});
}

TEST_F(ShellTest, MenuButtonRevealsTheMenuAndAClickOnTheTopViewCoversIt) {
    auto window = makeWindow();
    auto* reveal = window->topWidget()->findChild<QToolButton*>(QStringLiteral("revealMenuButton"));
    ASSERT_NE(reveal, nullptr);
    QTest::mouseClick(reveal, Qt::LeftButton);
    EXPECT_TRUE(window->isMenuRevealed());
    // The menu lies beneath the top view, which moves right by the width of the menu to show it
    // and returns to 0 to cover it.
    EXPECT_EQ(window->topWidget()->x(), RootViewController::kMenuWidth);
    const QString shot =
        QString::fromStdString((home.parent_path() / "menu-revealed.png").string());
    // The picture is for a person to look at and nothing checks it. It goes into the folder above
    // home, beside the test's own files.
    window->grab().save(shot);

    // While the menu is shown, this widget takes the clicks meant for the top view, so a click
    // there covers the menu instead of pressing something on the screen.
    auto* catcher = window->findChild<QWidget*>(QStringLiteral("topViewClickCatcher"));
    ASSERT_TRUE(catcher->isVisible());
    QTest::mouseClick(catcher, Qt::LeftButton);
    EXPECT_FALSE(window->isMenuRevealed());
    EXPECT_EQ(window->topWidget()->x(), 0);

    // From the keyboard: Ctrl+M reveals it with the rows focused, Escape covers it again.
    QApplication::setActiveWindow(window.get());
    // Keyboard focus counts only in the active window: without this wait, hasFocus() below could
    // be false although the menu did its part.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->topWidget()->setFocus();
    QTest::keyClick(window->topWidget(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(window->isMenuRevealed());
    EXPECT_TRUE(rows()->hasFocus());
    QTest::keyClick(rows(), Qt::Key_Escape);
    EXPECT_FALSE(window->isMenuRevealed());

    // With the menu covered, Escape belongs to the screen that has the focus (the player closes
    // with it, a settings screen goes back).
    class EscapeTaker : public QWidget {
      public:
        using QWidget::QWidget;
        int escapes = 0;

      protected:
        void keyPressEvent(QKeyEvent* event) override {
            escapes += event->key() == Qt::Key_Escape ? 1 : 0;
        }
    };
    // Placed inside the top view, as a real screen would be. It counts the Escape keys that reach
    // it, so a window that kept the key for its covered menu would leave the count at 0.
    auto* screen = new EscapeTaker(window->topWidget());
    screen->setFocusPolicy(Qt::StrongFocus);
    screen->show();
    screen->setFocus();
    QTest::keyClick(screen, Qt::Key_Escape);
    EXPECT_EQ(screen->escapes, 1);
}

TEST_F(ShellTest, HandedOverFilesAskForEveryLockedFolderOnTheWay) {
    const fs::path album = fs::path(documents) / "Music" / "Album";
    fs::create_directories(album);
    const auto song = album / "song.m4a";
    fs::copy_file(test::mediaPath("audio_only.m4a"), song);
    // The lock is on Music, one level above the song's own folder Album. Looking at the last
    // folder alone would miss it.
    database->addPasswordFolder((fs::path(documents) / "Music").string());

    auto window = makeWindow();
    // Starting from the streams shows that a handed-over file also brings the file manager to the
    // top.
    clickRow(MenuController::StreamsRow);
    menu->openMediaFile(song.string());
    EXPECT_EQ(window->topWidget(), menu->fileManager());
    ASSERT_EQ(prompt->requests, std::vector<bool>{true}) << "a handed-over file may be declined";
    EXPECT_TRUE(presenter.presented.empty());
    prompt->accept();
    // Playing starts only after events are processed, so the test waits for the recorded call
    // instead of expecting it at once.
    ASSERT_TRUE(test::processEventsUntil([&] { return !presenter.presented.empty(); }));
    const auto& played = presenter.presented.front();
    EXPECT_EQ(played.current->filename, song.string());
    EXPECT_EQ(played.current->mediaType, MediaTypeAudio);
    EXPECT_EQ(played.files.size(), 1u);
    // After the password, the file manager has also gone down to the song's folder, where the list
    // of files to play holds this one song.
    EXPECT_EQ(menu->fileManager()->currentFolder(), album.string());
    EXPECT_EQ(Defaults::integer(kCurrentManagerPreference, -1), 0);

    // A second file closes the player first and starts again from the root.
    const auto outside = test::scratchFolder("outside") / "clip.mkv";
    fs::copy_file(test::mediaPath("audio_video.mkv"), outside);
    menu->openMediaFile(outside.string());
    // The recording presenter has reported an open player since the first file, and it must be
    // dismissed exactly once before the second one plays.
    EXPECT_EQ(presenter.dismissals, 1);
    EXPECT_EQ(prompt->requests.size(), 1u) << "nothing outside Documents is locked";
    ASSERT_TRUE(test::processEventsUntil([&] { return presenter.presented.size() == 2; }));
    EXPECT_EQ(presenter.presented.back().current->mediaType, MediaTypeVideo);
    EXPECT_EQ(menu->fileManager()->currentFolder(), documents) << "no folder list for it";
}

TEST_F(ShellTest, FoldersFromDocumentsDownToAFolder) {
    auto window = makeWindow();
    FileManagerController* files = menu->fileManager();
    EXPECT_EQ(files->foldersFromDocuments(documents), std::vector<std::string>{documents});
    EXPECT_EQ(files->foldersFromDocuments(documents + "/a/b"),
              (std::vector<std::string>{documents, documents + "/a", documents + "/a/b"}));
    // Begins with the same letters as the documents folder but is a neighbour of it, so comparing
    // the paths as plain text would wrongly accept it. A folder outside Documents gives an empty
    // list.
    EXPECT_TRUE(files->foldersFromDocuments(documents + "-other/a").empty());
    EXPECT_TRUE(files->foldersFromDocuments("/").empty());
}

TEST_F(ShellTest, PreferenceSwitchesWriteTheirKeysAndTellWhoListens) {
    auto window = makeWindow();
    clickRow(MenuController::SettingsRow);
    QWidget* sheet = menu->presentedScreen();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), "Preferences");

    int backupPosts = 0;
    int refreshPosts = 0;
    auto& center = NotificationCenter::defaultCenter();
    const int backupToken =
        center.addObserver(kUpdateBackupAttributeNotification, [&] { ++backupPosts; });
    const int refreshToken =
        center.addObserver(kRefreshMediaFilesNotification, [&] { ++refreshPosts; });

    // One switch with the state it starts in and the number of posts of each notification that a
    // single change has to cause.
    struct Case {
        const char* switchName;
        const char* label;
        const char* key;
        bool before;
        int backup;
        int refresh;
    };
    // The words say what a desktop does; the keys stay those already stored.
    const std::vector<Case> cases = {
        {"iTunesBackupSwitch", "Include Documents in backups", kITunesBackupPreference, false, 1,
         0},
        {"hardwareAccelerationSwitch", "Hardware Acceleration", kHardwareAccelerationPreference,
         true, 0, 0},
        {"retinaResolutionSwitch", "Full resolution on HiDPI screens", kRetinaResolutionPreference,
         false, 0, 0},
        {"rememberPositionSwitch", "Remember Position", kRememberPositionPreference, false, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.switchName);
        // Both counters restart for each switch, so the numbers in the table belong to one change
        // and do not add up.
        backupPosts = refreshPosts = 0;
        auto* cell = sheet->findChild<QCheckBox*>(QString::fromLatin1(c.switchName));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->accessibleName(), c.label);
        EXPECT_EQ(cell->parentWidget()->findChild<QLabel*>()->text(), c.label);
        EXPECT_EQ(cell->isChecked(), c.before);
        // Switched by the keyboard, which also proves that the switch can take the focus and
        // answers to the space bar.
        cell->setFocus();
        QTest::keyClick(cell, Qt::Key_Space);
        // The old value is passed as the fallback, so a key that was never written reads as
        // unchanged and fails. The file is then searched for the same value under its exact key.
        EXPECT_EQ(Defaults::boolean(c.key, c.before), !c.before);
        EXPECT_TRUE(
            iniText().contains(QStringLiteral("%1=%2").arg(c.key, !c.before ? "true" : "false")));
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return backupPosts == c.backup && refreshPosts == c.refresh; }));
    }
    // The center is shared by the whole program, while the observers refer to counters of this
    // test. Left registered, they would write to variables that no longer exist.
    center.removeObserver(backupToken);
    center.removeObserver(refreshToken);

    // The disclosure rows lead to their screens.
    auto* navigation = qobject_cast<NavigationController*>(sheet);
    ASSERT_EQ(sheet->objectName(), "preferencesManager");
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("subtitlesRow")),
                      Qt::LeftButton);
    EXPECT_EQ(navigation->topViewController()->title(), "Subtitles");
    EXPECT_TRUE(qobject_cast<SubtitlesSettingsController*>(navigation->topViewController()));
    const QString shot = QString::fromStdString((home.parent_path() / "preferences.png").string());
    // Goes back to the first page before the picture is taken, so it shows the preferences and not
    // the subtitle settings.
    navigation->popViewController();
    sheet->grab().save(shot);

    // Its menu button reveals the menu, as on every screen of the window; another row replaces it.
    auto* reveal = sheet->findChild<QToolButton*>(QStringLiteral("revealMenuButton"));
    ASSERT_NE(reveal, nullptr);
    QTest::mouseClick(reveal, Qt::LeftButton);
    EXPECT_TRUE(window->isMenuRevealed());
    QPointer<QWidget> shown = sheet;
    clickRow(MenuController::FileManagerRow);
    EXPECT_EQ(menu->presentedScreen(), nullptr);
    // Qt holds back a widget's deferred deletion until control returns to an event loop, which a
    // test body does not do by itself. Sending those events by hand lets the check see the screen
    // gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "the screen goes once replaced";
}

// Walks through the three password screens by typing alone; each one gives way to the next after
// its fourth digit, without a button.
TEST_F(ShellTest, ChangePasswordAsksForTheCurrentCodeThenTheNewOneTwice) {
    database->setPassword("1234");
    auto window = makeWindow();
    clickRow(MenuController::SettingsRow);
    QWidget* sheet = menu->presentedScreen();
    ASSERT_NE(sheet, nullptr);
    auto* navigation = qobject_cast<NavigationController*>(sheet);
    ASSERT_NE(navigation, nullptr);
    auto* row = sheet->findChild<QPushButton*>(QStringLiteral("changePasswordRow"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);

    // Each code goes digit by digit into the four fields of the screen on top.
    QWidget* typedInto = nullptr;
    // Waits for a password screen other than the one last typed into, then fills its fields.
    // Without that comparison the second "5678" could land in the screen just completed. The
    // remembered pointer is only compared, so it does not matter if its screen is already deleted.
    // The code must have four digits.
    auto type = [&](const std::string& code) {
        ASSERT_TRUE(test::processEventsUntil([&] {
            return qobject_cast<PasswordController*>(navigation->topViewController()) &&
                   navigation->topViewController() != typedInto;
        }));
        auto* screen = qobject_cast<PasswordController*>(navigation->topViewController());
        typedInto = screen;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(screen->field(i), code[static_cast<std::size_t>(i)]);
        }
    };
    type("1234");  // the current code
    type("5678");  // the new one
    type("5678");  // and again
    // Once no password screen is on top, the change is complete, and the database must accept the
    // new code and refuse the old one.
    EXPECT_TRUE(test::processEventsUntil([&] {
        return qobject_cast<PasswordController*>(navigation->topViewController()) == nullptr;
    }));
    EXPECT_TRUE(database->checkPassword("5678"));
    EXPECT_FALSE(database->checkPassword("1234"));
}

TEST_F(ShellTest, ClearResumePointsAsksFirst) {
    const std::string song = (fs::path(documents) / "song.m4a").string();
    fs::copy_file(test::mediaPath("audio_only.m4a"), song);
    MediaFile record = database->mediaFileWithFilename(song);
    record.position = 0.5;
    database->updateMediaFile(record);

    // The screen is used on its own here, without a window or menu, since the question and its
    // effect need just the database.
    PreferencesController preferences(database, {}, true);
    preferences.show();
    QTest::mouseClick(preferences.findChild<QPushButton*>(QStringLiteral("clearResumePointsRow")),
                      Qt::LeftButton);
    auto* sheet = preferences.findChild<QMessageBox*>(QStringLiteral("clearResumePointsSheet"));
    ASSERT_NE(sheet, nullptr);
    QStringList buttons;
    for (auto* button : sheet->buttons()) {
        buttons << button->text();
    }
    // The order of the buttons in a message box depends on the platform's style, so the texts are
    // sorted before they are compared.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"Cancel", "Clear Resume Points"}));
    EXPECT_TRUE(sheet->informativeText().contains("from its beginning")) << "says what it does";
    EXPECT_EQ(sheet->defaultButton()->text(), "Cancel") << "Return never clears by mistake";
    // Opening the question must not change anything: the resume point is still there until the
    // clear button is pressed, and is 0 right after it.
    EXPECT_EQ(database->mediaFileWithFilename(song).position, 0.5);
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("clearButton")),
                      Qt::LeftButton);
    EXPECT_EQ(database->mediaFileWithFilename(song).position, 0.0);
}

// The languages a new video plays in are typed into the preferences and stored as typed.
TEST_F(ShellTest, PreferredLanguagesAreTypedIntoThePreferences) {
    PreferencesController preferences(database, {}, true);
    preferences.show();
    // Both fields follow the same rules, so one loop checks them, each against its own key.
    for (const auto& [name, key] :
         {std::pair{"audioLanguagesField", kPreferredAudioLanguagesPreference},
          std::pair{"subtitleLanguagesField", kPreferredSubtitleLanguagesPreference}}) {
        auto* field = preferences.findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(field, nullptr) << name;
        EXPECT_FALSE(field->accessibleName().isEmpty());
        field->setFocus();
        // Selects what the field holds, so the typed text replaces it instead of being added to
        // it.
        field->selectAll();
        QTest::keyClicks(field, " fr, en ");
        QTest::keyClick(field, Qt::Key_Return);
        // Typed as " fr, en " and stored as "fr, en": the blanks at both ends go, the one after
        // the comma stays. The fallback "none" would show a key that was not written.
        EXPECT_EQ(Defaults::text(key, "none"), "fr, en") << name;
    }
    Defaults::remove(kPreferredAudioLanguagesPreference);
    Defaults::remove(kPreferredSubtitleLanguagesPreference);
}

TEST_F(ShellTest, SupportMailGoesToTheMailProgramOrSaysThereIsNone) {
    auto window = makeWindow();
    clickRow(MenuController::SupportRow);
    // The fixture's opener only records the link, so no mail program starts and the whole address
    // can be taken apart here.
    ASSERT_EQ(mailed.size(), 1u);
    const QUrl url = mailed.front();
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), LORVANE_SUPPORT_EMAIL);
    const QUrlQuery query(url);
    // Spaces and line breaks travel in encoded form within a link, so the values are decoded fully
    // before they are compared with plain text.
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded),
              "Lorvane " LORVANE_VERSION " Feedback");
    const QString body = query.queryItemValue("body", QUrl::FullyDecoded);
    EXPECT_TRUE(body.startsWith("\n\n\n---\nModel: ")) << body.toStdString();
    EXPECT_TRUE(body.contains("\nSystem Name: "));
    EXPECT_TRUE(body.contains("\nSystem Version: "));
    // An opener that reports success must leave no alert behind; the second half below makes it
    // report failure and expects the alert.
    EXPECT_TRUE(window->findChildren<QMessageBox*>().isEmpty());

    mailWorks = false;
    clickRow(MenuController::SupportRow);
    auto* alert = window->findChild<QMessageBox*>(QStringLiteral("noEmailAccountAlert"));
    ASSERT_NE(alert, nullptr);
    expectAddressToCopy(alert);
}

// Without a mail program the desktop's opener still "succeeds": the handler is asked first.
TEST_F(ShellTest, SupportWithoutAMailProgramShowsTheAddress) {
    const fs::path empty = test::scratchFolder("no-mail-program");
    // The places where a desktop looks for its mail handler. The folders are pointed at an empty
    // one and the desktop's name is blanked, so no handler of the machine running the test can be
    // found.
    const char* const names[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
                                 "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"};
    std::vector<std::pair<const char*, QByteArray>> saved;
    for (const char* name : names) {
        saved.emplace_back(name, qgetenv(name));
        qputenv(name, name == std::string("XDG_CURRENT_DESKTOP") ? QByteArray()
                                                                 : QByteArray(empty.c_str()));
    }
    QWidget parent;
    parent.show();
    // Made without an opener, unlike the fixture's, so this one goes through the real lookup of
    // the desktop.
    SupportMail desktop;
    desktop.contactSupport(&parent);
    QMessageBox* alert = nullptr;
    // The result is kept and asserted only after the variables are restored. An assertion here
    // would leave the test at once, and later tests would run with the empty folders.
    const bool shown = test::processEventsUntil([&] {
        alert = parent.findChild<QMessageBox*>(QStringLiteral("noEmailAccountAlert"));
        return alert != nullptr;
    });
    for (const auto& [name, value] : saved) {
        // qgetenv gives a null array for a variable that was not set and an empty one for a
        // variable set to nothing. The first is removed again, the second set back to empty.
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    ASSERT_TRUE(shown);
    expectAddressToCopy(alert);
}

// Takes a picture of the window after a first start for a person to look at; the test itself only
// requires that it could be saved.
TEST_F(ShellTest, MainWindowScreenshot) {
    auto window = makeWindow();
    window->resize(1100, 700);
    const QString shot = QString::fromStdString((home.parent_path() / "main-window.png").string());
    EXPECT_TRUE(window->grab().save(shot));
}

// The video view of the player screen follows the resolution preference, and holds the subtitles
// in its layout, whose margin the screen moves above its controls.
TEST_F(ShellTest, ThePlayerVideoViewFollowsTheResolutionPreference) {
    // The surface and the subtitle render are made before the views and outlast them, and both
    // rounds of the loop use the same two.
    auto surface = std::make_shared<GLVideoRender>(320, 240);
    ForwardingSubtitleRender subtitles;
    for (bool full : {false, true}) {
        // Stored before the view is made, so each round checks that a new view takes up the
        // preference as it stands. The unique_ptr deletes the first view before the second round
        // begins.
        Defaults::setBoolean(kRetinaResolutionPreference, full);
        std::unique_ptr<QWidget> view(makePlayerVideoView(surface, subtitles, nullptr));
        auto* gl = dynamic_cast<GLView*>(view.get());
        ASSERT_NE(gl, nullptr);
        EXPECT_EQ(gl->fullResolution(), full);
        // The subtitles sit in this layout, so without one the screen would have no margin to move
        // above its controls.
        ASSERT_NE(view->layout(), nullptr);
        EXPECT_NE(view->findChild<SubtitleView*>(), nullptr);
    }
}

}  // namespace
}  // namespace lorvane
