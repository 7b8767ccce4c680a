/*
 * Builds the side menu and the screens behind its rows, and swaps them in as the root controller's
 * top widget. The lasting managers are made once in the constructor and reused. Server and
 * settings screens are made for each visit and remembered in screen_; whichever method shows the
 * next screen takes the old one from there and deletes it after the swap. The stored preference
 * knows just two managers, files (0) and streams, and decides what appears at the start and after
 * a server stops.
 */
#include "app/menu_controller.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/empty_documents_view.h"
#include "app/file_manager_controller.h"
#include "app/folder_lock_prompt.h"
#include "app/network_resources.h"
#include "app/placeholder_view_controller.h"
#include "app/preferences.h"
#include "app/preferences_controller.h"
#include "app/support_mail.h"
#include "app/transfer_screen_reports.h"
#include "library/database.h"
#include "library/device_library_index.h"
#include "library/file_operations.h"
#include "library/screens/ipod_library_controller.h"
#include "library/screens/password_controller.h"
#include "library/screens/player_presenter.h"
#include "library/screens/recent_controller.h"
#include "library/screens/stream_manager_controller.h"
#include "library/screens/upnp_controller.h"
#include "platform/defaults.h"
#include "platform/images.h"
#include "platform/navigation_controller.h"
#include "platform/root_view_controller.h"
#include "platform/theme.h"
#include "subtitles/screens/subtitles_settings_controller.h"

namespace lorvane {

namespace {

QString text(const char* english) {
    return QCoreApplication::translate("Lorvane", english);
}

// One entry of the menu table. The table's order must match the row constants, because selectRow()
// is given a list position and switches on those constants. `text` is the English source string,
// translated when the list is filled.
struct RowInfo {
    const char* text;
    const char* icon;
    const char* objectName;
};

// The menu's rows, in their order.
constexpr RowInfo kRows[MenuController::RowCount] = {
    {QT_TRANSLATE_NOOP("Lorvane", "File Manager"), "MenuFileManager", "fileManagerRow"},
    {QT_TRANSLATE_NOOP("Lorvane", "Recent"), "MenuRecent", "recentRow"},
    {QT_TRANSLATE_NOOP("Lorvane", "Streams"), "MenuStreams", "streamsRow"},
    {QT_TRANSLATE_NOOP("Lorvane", "Music and Videos"), "MenuLibrary", "iPodLibraryRow"},
    {QT_TRANSLATE_NOOP("Lorvane", "UPnP/DLNA"), "MenuUPnP", "upnpRow"},
    {QT_TRANSLATE_NOOP("Lorvane", "HTTP Server"), "MenuHTTPServer", "httpServerRow"},
    {QT_TRANSLATE_NOOP("Lorvane", "FTP Server"), "MenuFTPServer", "ftpServerRow"},
    {QT_TRANSLATE_NOOP("Lorvane", "Settings"), "MenuSettings", "settingsRow"},
    {QT_TRANSLATE_NOOP("Lorvane", "Support"), "MenuSupport", "supportRow"},
};

// Answers the password screens of "Change Password": a new code is stored, and either way the
// preferences come back to their first page.
class ChangePasswordAnswer : public QObject, public PasswordControllerDelegate {
  public:
    // As a child of the screen the answer lives just as long as it does, so nobody else has to
    // keep it.
    ChangePasswordAnswer(PasswordController* screen, std::shared_ptr<Database> database)
        : QObject(screen), database_(std::move(database)) {
        screen->setDelegate(this);
    }

    void dismissPasswordController(PasswordController& screen) override { backToRoot(screen); }
    void passwordControllerSetPassword(PasswordController& screen,
                                       const std::string& password) override {
        database_->setPassword(password);
        backToRoot(screen);
    }

  private:
    static void backToRoot(PasswordController& screen) {
        // A screen that sits in no navigation has no page to return to, and the call does nothing.
        if (NavigationController* navigation = screen.navigationController()) {
            navigation->popToRootViewController();
        }
    }

    std::shared_ptr<Database> database_;
};

ViewController* makeChangePasswordScreen(const std::shared_ptr<Database>& database) {
    auto* screen = new PasswordController(database, PasswordController::Change);
    screen->setSettings(true);
    // The object is owned by the screen, its parent, and registers itself as the delegate, so the
    // pointer need not be kept.
    new ChangePasswordAnswer(screen, database);
    return screen;
}

}  // namespace

// Members are initialised in the order of their declaration, so dependencies_ has to be declared
// before transferReports_, which reads the database from it; the parameter itself has been moved
// from by then.
MenuController::MenuController(RootViewController* root, Dependencies dependencies)
    : root_(root),
      dependencies_(std::move(dependencies)),
      list_(new QListWidget(this)),
      transferReports_(std::make_shared<TransferScreenReports>(dependencies_.database)) {
    setObjectName(QStringLiteral("menu"));
    // A plain child widget does not paint its palette's window colour unless this is set.
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, theme::kWindow.darker(115));
    dark.setColor(QPalette::Base, theme::kWindow.darker(115));
    setPalette(dark);

    auto* heading = new QLabel(QStringLiteral("Lorvane"), this);
    heading->setObjectName(QStringLiteral("menuHeading"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    heading->setFont(headingFont);
    heading->setFixedHeight(44);
    heading->setContentsMargins(18, 0, 0, 0);

    list_->setObjectName(QStringLiteral("menuList"));
    list_->setAccessibleName(text("Menu"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setIconSize(QSize(22, 22));
    list_->setSpacing(2);
    // The arguments fill the places in order: %1 is the text colour, %2 the hovered row and %3 the
    // selected one.
    list_->setStyleSheet(
        QStringLiteral(R"(
QListWidget { background: transparent; outline: none; border: none; }
QListWidget::item { padding: 10px 12px; border-radius: 6px; color: %1; }
QListWidget::item:hover { background: %2; }
QListWidget::item:selected { background: %3; color: white; }
)")
            .arg(theme::kText.name(), theme::kSurface.name(), theme::kSurfaceRaised.name()));
    for (const auto& row : kRows) {
        auto* item =
            new QListWidgetItem(images::icon(QString::fromLatin1(row.icon)), text(row.text), list_);
        item->setData(Qt::AccessibleTextRole, text(row.text));
        // The row's name is kept as item data because the visible text changes with the language.
        item->setData(Qt::UserRole, QString::fromLatin1(row.objectName));
    }
    // A click or Enter chooses a row; the arrow keys only move the selection.
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { selectRow(list_->row(item)); });
    connect(list_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { selectRow(list_->row(item)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(heading);
    layout->addWidget(list_, 1);
    // Focus given to the menu goes to the list, so the arrow keys work there at once.
    setFocusProxy(list_);

    fileManager_ = new FileManagerController(dependencies_.documents, dependencies_.database,
                                             dependencies_.presenter, dependencies_.lockPrompt,
                                             documentsScreens());
    connect(fileManager_, &FileManagerController::revealMenuRequested, root_,
            [this] { root_->toggleMenu(); });
    auto* streams = new StreamManagerController(dependencies_.streams, dependencies_.database,
                                                dependencies_.presenter);
    connect(streams, &StreamManagerController::revealMenuRequested, root_,
            [this] { root_->toggleMenu(); });
    streams_ = streams;
    library_ = makeManager(new IPodLibraryController(
                               {dependencies_.database, dependencies_.presenter,
                                dependencies_.musicFolder, dependencies_.videosFolder,
                                std::make_shared<DeviceLibraryIndex>(dependencies_.libraryIndex)}),
                           QStringLiteral("iPodLibraryManager"));
    upnp_ = makeManager(new UPnPController({dependencies_.database, dependencies_.presenter,
                                            dependencies_.discovery}),
                        QStringLiteral("upnpManager"));
    // This manager depends on a recent store being present, and selectRow() tests a manager for
    // null before it shows it.
    if (dependencies_.recent) {
        recent_ =
            makeManager(new RecentController(recentEnvironment()), QStringLiteral("recentManager"));
    }

    root_->setUnderLeftWidget(this);
    // Any stored value other than 0 means streams; with nothing stored, the default of 0 gives the
    // file manager.
    const bool streamsFirst = Defaults::integer(kCurrentManagerPreference, 0) != 0;
    QWidget* first = streamsFirst ? static_cast<QWidget*>(streams_) : fileManager_;
    // Set directly rather than through showManager(), as there is no earlier screen to release.
    root_->setTopWidget(first);
    // Only moves the selection. Rows are chosen through the click and activation signals, so this
    // does not call selectRow().
    list_->setCurrentRow(streamsFirst ? StreamsRow : FileManagerRow);
}

RecentEnvironment MenuController::recentEnvironment() const {
    return {dependencies_.database, dependencies_.presenter, dependencies_.recent,
            dependencies_.hiddenRecent};
}

// The root list of Documents says, while it is empty, how files get there and lists the items
// played last.
FileManagerController::FolderScreenFactory MenuController::documentsScreens() const {
    // The empty view needs all three of these; if one is missing, the root list is made by the
    // plain factory like the other folders.
    if (!dependencies_.recent || !dependencies_.openFiles || !dependencies_.openLocation) {
        return &makeDocumentsController;
    }
    // Captures copies instead of `this`, so the factory can be called without relying on the menu
    // controller.
    return [recent = recentEnvironment(), openFiles = dependencies_.openFiles,
            openLocation = dependencies_.openLocation](FileManagerController* owner,
                                                       const std::string& path, bool root) {
        ViewController* screen = makeDocumentsController(owner, path, root);
        // The view is added to the root list alone; a subfolder, or a screen that is not a
        // DocumentsController, is returned as it was made.
        if (auto* documents = qobject_cast<DocumentsController*>(screen); documents && root) {
            new EmptyDocumentsView(documents, new RecentController(recent), openFiles,
                                   openLocation);
        }
        return screen;
    };
}

// Wraps a screen in a navigation with the menu button at its left. It serves both the lasting
// managers and the server screens, and does not show anything itself.
NavigationController* MenuController::makeManager(ViewController* root, const QString& objectName) {
    auto* manager = new NavigationController(root);
    manager->setObjectName(objectName);
    auto* reveal = new QToolButton;
    reveal->setObjectName(QStringLiteral("revealMenuButton"));
    reveal->setIcon(images::icon(QStringLiteral("RevealMenuButton")));
    reveal->setIconSize(QSize(22, 22));
    reveal->setAccessibleName(text("Menu"));
    reveal->setToolTip(text("Menu"));
    connect(reveal, &QToolButton::clicked, root_, [this] { root_->toggleMenu(); });
    manager->setLeadingWidget(reveal);
    return manager;
}

// Gives null for rows without a lasting manager: the servers, Settings and Support.
QWidget* MenuController::managerForRow(int row) const {
    switch (row) {
        case FileManagerRow:
            return fileManager_;
        case StreamsRow:
            return streams_;
        case IPodLibraryRow:
            return library_;
        case UPnPRow:
            return upnp_;
        case RecentRow:
            return recent_;
        default:
            return nullptr;
    }
}

// Acts on a list position: shows a lasting manager, makes a new server or settings screen, or
// starts a support mail. Positions outside the table are ignored, such as the -1 that
// QListWidget::row() gives for an item it does not hold.
void MenuController::selectRow(int row) {
    if (row < 0 || row >= RowCount) {
        return;
    }
    list_->setCurrentRow(row);
    switch (row) {
        case FileManagerRow:
        case StreamsRow: {
            QWidget* manager = managerForRow(row);
            // The manager is already in view, so the preference is left alone and no code is asked
            // for.
            if (manager == root_->topWidget()) {
                showManager(manager);
                return;
            }
            // Stored before a prompt can appear, so the choice holds for showLastManager() and the
            // next start whatever the answer to the prompt is.
            Defaults::setInteger(kCurrentManagerPreference, row == StreamsRow ? 1 : 0);
            Defaults::sync();
            // The file manager returns to the folder it was left in, so it is that folder's lock
            // that counts. Streams have no such test.
            if (row == FileManagerRow &&
                dependencies_.lockPrompt->isLocked(fileManager_->currentFolder())) {
                // The code may be typed much later; the guarded pointer reads null if the manager
                // has been deleted in the meantime.
                QPointer<QWidget> remembered = manager;
                dependencies_.lockPrompt->requestPassword(window(), true, [this, remembered] {
                    if (remembered) {
                        showManager(remembered);
                    }
                });
                return;
            }
            showManager(manager);
            return;
        }
        case IPodLibraryRow:
        case UPnPRow:
        case RecentRow:
            if (QWidget* manager = managerForRow(row)) {
                showManager(manager);
            }
            return;
        case HttpServerRow: {
            auto* screen = new HTTPFileManagerController(
                dependencies_.documents, networkFileManagerResources(), wifiAddress(), nullptr,
                folderLocks(dependencies_.database, dependencies_.documents));
            // The one reports object made in the constructor serves the HTTP and FTP screens of
            // every visit.
            screen->setDelegate(transferReports_);
            presentTransferScreen(screen, QStringLiteral("httpServer"));
            return;
        }
        case FtpServerRow: {
            auto* screen = new FTPFileManagerController(
                dependencies_.documents, wifiAddress(), nullptr,
                folderLocks(dependencies_.database, dependencies_.documents));
            screen->setDelegate(transferReports_);
            presentTransferScreen(screen, QStringLiteral("ftpServer"));
            return;
        }
        case SettingsRow:
            presentPreferences();
            return;
        case SupportRow:
            contactSupport();
            return;
    }
}

// Swaps in a lasting manager. screen_ is cleared because it tracks only screens made for one
// visit; a manager put there would be deleted at the next swap. If the screen being left is itself
// a manager, `previous` is null and nothing is deleted.
void MenuController::showManager(QWidget* manager) {
    QPointer<QWidget> previous = screen_;
    screen_ = nullptr;
    root_->replaceTopWidget(manager, [previous](bool) {
        if (previous) {
            // Deferred, because the swap can start from a signal of that very screen: a server's
            // stopped() leads here through showLastManager().
            previous->deleteLater();
        }
    });
}

// Returns to the manager named by the stored preference. As it holds only files or streams, a
// server opened from Recent or UPnP/DLNA also leads back to one of those two.
void MenuController::showLastManager() {
    const bool streams = Defaults::integer(kCurrentManagerPreference, 0) != 0;
    list_->setCurrentRow(streams ? StreamsRow : FileManagerRow);
    showManager(streams ? static_cast<QWidget*>(streams_) : fileManager_);
}

// Settings and the servers take the window like the managers do (the menu closes over them);
// each visit makes its screen anew, and leaving it releases what it holds (the server).
void MenuController::presentScreen(NavigationController* content, const QString& objectName) {
    content->setObjectName(objectName);
    // The window title comes from the first page and is left empty when there is none.
    content->setWindowTitle(content->topViewController() ? content->topViewController()->title()
                                                         : QString());
    QPointer<QWidget> previous = screen_;
    // Recorded before the swap begins, so that a row chosen while it is running already finds this
    // screen as the one to release.
    screen_ = content;
    root_->replaceTopWidget(content, [previous, content = QPointer<QWidget>(content)](bool) {
        // The second test keeps a screen from being deleted when it is presented again over
        // itself.
        if (previous && previous != content) {
            previous->deleteLater();
        }
    });
}

// Stop (or the no-network alert) leaves a server screen for the manager shown before it.
void MenuController::presentTransferScreen(FileManagerScreen* screen, const QString& name) {
    // makeManager() first names the navigation, for example, httpServerManager; presentScreen()
    // then renames the same object httpServerScreen, which is the name it keeps.
    presentScreen(makeManager(screen, name + QStringLiteral("Manager")),
                  name + QStringLiteral("Screen"));
    // With the menu as context object, Qt drops the connection when either side is destroyed.
    connect(screen, &FileManagerScreen::stopped, this, [this] { showLastManager(); });
}

void MenuController::presentPreferences() {
    auto database = dependencies_.database;
    // The subpages are passed as factories, so each is built when it is called for. The first
    // captures its own share of the database because it is used after this method has returned.
    PreferencesController::Screens screens{
        [database] { return makeChangePasswordScreen(database); },
        [] { return new SubtitlesSettingsController; },
    };
    // In the window like the other screens, with the menu button at the left.
    auto* preferences = new PreferencesController(database, screens, false);
    connect(preferences, &PreferencesController::revealMenuRequested, root_,
            [this] { root_->toggleMenu(); });
    // The preferences ask for the menu through their own signal, so they go into a plain
    // navigation without the button that makeManager() adds.
    auto* navigation = new NavigationController(preferences);
    presentScreen(navigation, QStringLiteral("preferencesManager"));
}

void MenuController::contactSupport() {
    // Without a mail helper the Support row does nothing.
    if (dependencies_.supportMail) {
        dependencies_.supportMail->contactSupport(window());
    }
}

// Opens a file in the file manager, bringing that to the top first if needed. The preference is
// set to 0, so the file manager is also what comes back after a server stops and at the next
// start.
void MenuController::openMediaFile(const std::string& path) {
    Defaults::setInteger(kCurrentManagerPreference, 0);
    Defaults::sync();
    list_->setCurrentRow(FileManagerRow);
    // Already on top, so there is no swap to wait for and screen_ needs no release.
    if (root_->topWidget() == fileManager_) {
        fileManager_->openMediaFile(path);
        return;
    }
    QPointer<FileManagerController> fileManager = fileManager_;
    QPointer<QWidget> previous = screen_;
    screen_ = nullptr;
    // Releases the old screen as showManager() does, but opens the file in the same callback, so
    // the file manager is asked for it only once the swap has reported back.
    root_->replaceTopWidget(fileManager_, [fileManager, previous, path](bool) {
        if (previous) {
            previous->deleteLater();
        }
        if (fileManager) {
            fileManager->openMediaFile(path);
        }
    });
}

// Asks for the code when the program starts in a locked folder. It reads the top widget, so the
// constructor must have placed the first manager. With streams on top nothing is asked here;
// selectRow() asks when the user moves to the file manager.
void MenuController::checkStartPassword() {
    if (root_->topWidget() != fileManager_ ||
        !dependencies_.lockPrompt->isLocked(fileManager_->currentFolder())) {
        return;
    }
    // Cannot be cancelled, since the locked folder is already the screen below. For the same
    // reason acceptance has nothing left to do, and the callback is empty.
    dependencies_.lockPrompt->requestPassword(window(), false, [] {});
}

}  // namespace lorvane
