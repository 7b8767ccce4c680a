/*
 * Builds the application's long-lived parts in a fixed order, wires them to each other and to Qt's
 * signals, and takes them down again. launch() goes from preferences and folders through the store
 * and the player's presenter to the window and its menu, as later parts are given pointers to
 * earlier ones. Quitting first leaves the player, which may happen several times over, and once
 * the event loop has ended finishQuitting() collects the background work. The backup walk runs on
 * a queue of its own and carries a generation number; raising the counter tells an older walk to
 * stop.
 */
#include "app/app_delegate.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSessionManager>
#include <QStandardPaths>

#include "app/file_manager_keys.h"
#include "app/folder_lock_prompt.h"
#include "app/media_opener.h"
#include "app/menu_controller.h"
#include "app/preferences.h"
#include "app/support_mail.h"
#include "app/window_geometry.h"
#include "app/window_player_presenter.h"
#include "app/window_state_keys.h"
#include "library/backup_attribute.h"
#include "library/database.h"
#include "library/device_library_index.h"
#include "library/recent_items.h"
#include "library/screens/documents_controller.h"
#include "library/screens/media_item_list.h"
#include "library/upnp/ssdp_discovery.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/images.h"
#include "platform/notification_center.h"
#include "platform/root_view_controller.h"
#include "platform/work/operation_queue.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane {

AppDelegate::AppDelegate(Paths paths) : paths_(std::move(paths)) {}

AppDelegate::~AppDelegate() {
    // The observer goes first, so that no notification can ask for a new walk while the queue is
    // being taken down. The id is still 0 when launch() has not run.
    if (backupObserver_) {
        NotificationCenter::defaultCenter().removeObserver(backupObserver_);
    }
    // Makes a walk that is still running see itself as outdated at its next check.
    ++backupGeneration_;
    // The player's screen is a child of the window: its visit ends while the window is there,
    // then the window (and with it every screen) goes before the parts they use.
    if (presenter_) {
        presenter_->dismissMediaPlayer(false);
    }
    window_.reset();
    presenter_.reset();
    // Released by hand because members are destroyed in reverse order of declaration:
    // backupGeneration_, which a walk reads through this, would otherwise be gone before the
    // queue.
    backupQueue_.reset();
}

void AppDelegate::quit() {
    prepareToQuit();
    QCoreApplication::quit();
}

void AppDelegate::prepareToQuit() {
    if (presenter_) {
        presenter_->leavePlayer();
    }
}

void AppDelegate::finishQuitting() {
    prepareToQuit();
    waitForBackgroundWork();
    // The captures hand their pictures to the main thread; the loop has ended, so take them here.
    QCoreApplication::sendPostedEvents();
    waitForBackupWalk();
    // Comes last, since the pictures delivered by the posted events above may have handed the
    // store new changes.
    if (database_) {
        database_->waitForChanges();
    }
}

void AppDelegate::launch() {
    // Shuffling draws from the C library's generator.
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the scale falls back to 1.0.
    registerDefaultPreferences({screen ? screen->devicePixelRatio() : 1.0, true});

    std::error_code error;
    // With the error_code overloads a failure does not throw and the start goes on. Folders that
    // exist already are no error.
    std::filesystem::create_directories(paths_.streams(), error);
    std::filesystem::create_directories(paths_.documents(), error);

    // The queue has to exist before the observer is added and before the first walk below, because
    // updateBackupAttr() uses it without a null check.
    backupQueue_ = std::make_unique<OperationQueue>();
    backupObserver_ = NotificationCenter::defaultCenter().addObserver(
        kUpdateBackupAttributeNotification, [this] { updateBackupAttr(); });
    updateBackupAttr();

    avformat_network_init();

    // Whatever name the store reports is posted as a notification of that same name, so the store
    // needs no knowledge of who listens.
    database_ = std::make_shared<Database>(paths_.database(), [](const std::string& name) {
        NotificationCenter::defaultCenter().post(name);
    });

    presenter_ = std::make_unique<WindowPlayerPresenter>(database_);
    lockPrompt_ = std::make_unique<PasswordFolderLockPrompt>(database_);
    supportMail_ = std::make_unique<SupportMail>();
    window_ = std::make_unique<RootViewController>();
    window_->setWindowTitle(QStringLiteral("Lorvane"));
    window_->setWindowIcon(images::icon(QStringLiteral("AppIcon")));
    const std::string libraryIndex = DeviceLibraryIndex::pathNextTo(paths_.database());
    presenter_->setLibraryIndex(libraryIndex);
    // Has to run between the window and the menu: it uses window_ and presenter_, and it creates
    // recent_ and opener_, which the menu is given below.
    const OpenParts open = openParts();
    // The device library is the desktop's own Music and Videos folders.
    menu_ = new MenuController(
        window_.get(),
        {paths_.documents(), database_, presenter_.get(), lockPrompt_.get(), supportMail_.get(),
         paths_.streams(),
         QStandardPaths::writableLocation(QStandardPaths::MusicLocation).toStdString(),
         QStandardPaths::writableLocation(QStandardPaths::MoviesLocation).toStdString(),
         libraryIndex, nullptr, recent_,
         [opener = opener_.get()](const std::string& key) {
             // The raw pointer stays good for the menu's whole life, as the window, which owns the
             // menu, is destroyed before opener_.
             return opener->insideLockedFolder(key);
         },
         open.files, open.location});
    attachDrops();
    presenter_->setHost(window_.get());
    new WindowStateKeys(window_.get());
    new FileManagerKeys(window_.get());
    // A list showing the record the player just stored redraws its row (position, preview).
    QObject::connect(presenter_.get(), &WindowPlayerPresenter::mediaFileUpdated, window_.get(),
                     [window = window_.get()](const std::shared_ptr<MediaFile>& file) {
                         // The lists are looked up afresh at each update, so one opened or closed
                         // in the meantime needs no registration. findChildren() also searches
                         // nested widgets.
                         for (auto* list : window->findChildren<DocumentsController*>()) {
                             list->updateMediaFile(file);
                         }
                         for (auto* list : window->findChildren<MediaItemList*>()) {
                             list->updateMediaFile(file);
                         }
                     });
    // Quitting from any screen, the player's included, as every desktop application does.
    auto* quitAction = new QAction(window_.get());
    quitAction->setObjectName(QStringLiteral("quitAction"));
    quitAction->setShortcut(QKeySequence::Quit);
    quitAction->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(quitAction, &QAction::triggered, [this] { quit(); });
    // The action has to sit on a widget for its shortcut to fire; the application-wide context
    // then makes it work from the application's other windows too.
    window_->addAction(quitAction);
    // The window's close, the session manager and the loop's end all leave the player first.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window_.get(),
                     [this] { prepareToQuit(); });
    // The desktop asks this before the session ends. The player is left but the application is not
    // told to quit, since the user may still cancel the logout.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, window_.get(),
                     [this](QSessionManager&) { prepareToQuit(); });
    new WindowGeometry(window_.get(), QSize(1100, 720));
    window_->show();
    menu_->checkStartPassword();
}

void AppDelegate::openMediaFile(const std::string& path) {
    // There is no menu until launch() has built it; a file that comes earlier is dropped.
    if (menu_) {
        menu_->openMediaFile(path);
    }
}

void AppDelegate::updateBackupAttr() {
    // The new number outdates the walk before it. If walk 1 is running, the counter goes to 2, its
    // check finds 2 != 1 and it stops, while the walk queued here carries 2 and goes on.
    const int generation = ++backupGeneration_;
    backupQueue_->cancelAllOperations();
    backupQueue_->addOperation([this, generation, documents = paths_.documents()] {
        // The preference is read when the walk begins, not when it is queued, so a walk that had
        // to wait uses the setting as it is by then.
        const bool included = Defaults::boolean(kITunesBackupPreference, false);
        updateBackupAttribute(documents, included,
                              [this, generation] { return backupGeneration_ != generation; });
    });
}

void AppDelegate::waitForBackupWalk() {
    // The queue is null before launch(), and then there is nothing to wait for.
    if (backupQueue_) {
        backupQueue_->waitUntilAllOperationsAreFinished();
    }
}

}  // namespace lorvane
