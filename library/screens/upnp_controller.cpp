/*
 * Shows the media servers in the discovery's device table and opens a folder page for the one
 * chosen. The table is the source of truth: each change makes an observer call reload on the main
 * thread, which takes a fresh copy into servers_ and rebuilds the rows from it. A search only
 * drives the busy bar and the discovery, and its findings arrive through the observer. Icons load
 * in the background into a cache shared by all instances, which is read and written on the main
 * thread alone.
 */
#include "library/screens/upnp_controller.h"

#include <QAction>
#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "library/screens/file_item_list_view.h"
#include "library/screens/file_item_model.h"
#include "library/screens/screen_text.h"
#include "library/screens/upnp_folder_controller.h"
#include "library/upnp/content_directory.h"
#include "library/upnp/media_server_discovery.h"
#include "platform/dispatch.h"
#include "platform/images.h"
#include "platform/navigation_controller.h"
#include "platform/theme.h"

namespace lorvane {
namespace {

// Icons fetched once per process, by URL: servers come and go, their icons stay the same.
QHash<QString, QImage>& iconCache() {
    // An entry has three states: absent means never asked for, a null image means still loading or
    // failed, and a real image is ready to draw.
    static QHash<QString, QImage> cache;
    return cache;
}

constexpr std::size_t kMaxIconBytes = 1024 * 1024;

// Device table changes come on any thread; the screen hears of them on the main thread.
class TableObserver : public DeviceTableObserver {
  public:
    explicit TableObserver(std::function<void()> changed) : changed_(std::move(changed)) {}
    void deviceTableDidChange() override { runOnMain(changed_); }

  private:
    const std::function<void()> changed_;
};

}  // namespace

UPnPController::UPnPController(UPnPEnvironment environment, QWidget* parent)
    : ViewController(parent),
      environment_(std::move(environment)),
      model_(new QStandardItemModel(this)),
      list_(new FileItemListView(this)),
      busy_(new QProgressBar(this)),
      indicatorTimer_(new QTimer(this)),
      refresh_(new QAction(lorvaneText("Refresh"), this)) {
    setObjectName(QStringLiteral("upnpController"));
    setTitle(lorvaneText("UPnP/DLNA"));
    setAccessibleName(lorvaneText("UPnP/DLNA"));

    busy_->setObjectName(QStringLiteral("searchIndicator"));
    busy_->setAccessibleName(lorvaneText("Searching for media servers"));
    // An equal minimum and maximum make Qt show a moving bar without a percentage, as the length
    // of a search is unknown.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedHeight(3);
    busy_->hide();

    list_->setObjectName(QStringLiteral("serverList"));
    list_->setAccessibleName(lorvaneText("Media Servers"));
    list_->setModel(model_);
    connect(list_, &QListView::clicked, this,
            [this](const QModelIndex& index) { openRow(index.row()); });
    connect(list_, &QListView::activated, this,
            [this](const QModelIndex& index) { openRow(index.row()); });

    refresh_->setObjectName(QStringLiteral("refreshButton"));
    refresh_->setToolTip(lorvaneText("Refresh") + QStringLiteral(" (F5)"));
    refresh_->setShortcut(QKeySequence::Refresh);
    refresh_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(refresh_);
    connect(refresh_, &QAction::triggered, this, &UPnPController::refresh);
    setRightBarActions({refresh_});

    indicatorTimer_->setSingleShot(true);
    indicatorTimer_->setInterval(kSearchIndicatorMilliseconds);
    connect(indicatorTimer_, &QTimer::timeout, this, &UPnPController::endIndicator);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(busy_);
    layout->addWidget(list_, 1);
    setFocusProxy(list_);

    // The call is queued for the main thread and may run after the screen has gone, so guard is
    // tested first. A change in the table also ends the search display before its timer does.
    observer_ = std::make_shared<TableObserver>([guard = QPointer(this)] {
        if (guard) {
            guard->endIndicator();
            guard->reload();
        }
    });
    // Observing starts before the first reload, so a server that turns up between the two still
    // leads to another reload.
    if (environment_.discovery) {
        environment_.discovery->deviceTable()->addObserver(observer_);
    }
    reload();
}

UPnPController::~UPnPController() = default;

void UPnPController::showEvent(QShowEvent* event) {
    ViewController::showEvent(event);
    // The first showing starts a search; after that the user refreshes by hand.
    if (!searchedOnce_) {
        searchedOnce_ = true;
        refresh();
    }
}

// Shows the search state and asks for servers without clearing the rows already listed. Starting a
// running timer restarts it, so a second refresh gets the full interval again. Without a
// discovery, only the timer ends the display.
void UPnPController::refresh() {
    busy_->show();
    list_->setEmptyText(lorvaneText("Searching for media servers..."));
    indicatorTimer_->start();
    if (environment_.discovery) {
        environment_.discovery->search();
    }
}

bool UPnPController::isSearching() const {
    // This asks whether the bar is hidden within this screen, so the answer holds even while the
    // screen itself is not showing.
    return busy_->isVisibleTo(this);
}

// Reached from the timer or from a table change, whichever comes first; stopping a timer that has
// already fired does no harm.
void UPnPController::endIndicator() {
    indicatorTimer_->stop();
    busy_->hide();
    list_->setEmptyText(lorvaneText("No media servers found."));
}

// Rebuilds the rows in the order of servers_, which openRow depends on, since it uses the row
// number as an index into that vector.
void UPnPController::reload() {
    servers_ = environment_.discovery ? environment_.discovery->deviceTable()->mediaServers()
                                      : std::vector<MediaServer>{};
    // The current server is remembered by its UDN, kept in PathRole, because clearing the model
    // loses the current index and a server's row may change. If the server has gone, no row is
    // made current here.
    const QString current = list_->currentIndex().isValid()
                                ? list_->currentIndex().data(FileItemModel::PathRole).toString()
                                : QString();
    model_->clear();
    for (const MediaServer& server : servers_) {
        auto* row = new QStandardItem(QString::fromStdString(server.friendlyName));
        row->setData(row->text(), Qt::AccessibleTextRole);
        const QString host = QUrl(QString::fromStdString(server.descriptionURL)).host();
        row->setData(host, FileItemModel::DetailsRole);
        row->setData(true, FileItemModel::IsDirRole);
        row->setData(QString::fromStdString(server.udn), FileItemModel::PathRole);
        const QString icon = QString::fromStdString(server.iconURL);
        const auto cached = iconCache().constFind(icon);
        if (cached != iconCache().constEnd() && !cached->isNull()) {
            row->setData(*cached, FileItemModel::PictureRole);
        } else {
            row->setData(QStringLiteral("MediaServerPlaceholder"), FileItemModel::PictureRole);
            // A null entry is left alone, so a URL that is loading or has failed is not fetched
            // again. loadIcon inserts into the cache, which can invalidate the iterator, so it is
            // not used after this call.
            if (!icon.isEmpty() && cached == iconCache().constEnd()) {
                loadIcon(server.iconURL);
            }
        }
        // The model takes ownership of the row here. The row has no valid index before this, so
        // selecting it has to come afterwards.
        model_->appendRow(row);
        if (!current.isEmpty() && current == QString::fromStdString(server.udn)) {
            list_->setCurrentIndex(row->index());
        }
    }
    emit serversReloaded();
}

// Fetches and decodes one icon off the main thread, then stores it and has the rows rebuilt to
// show it.
void UPnPController::loadIcon(const std::string& url) {
    const QString key = QString::fromStdString(url);
    // The null image goes in before the fetch starts, so that reloads in the meantime, or another
    // server with the same URL, do not start a second one.
    iconCache().insert(key, QImage());  // asked for once
    runInBackground([url, key, guard = QPointer(this)] {
        const auto bytes = fetchURL(url, 5);
        QImage image;
        // Data over 1024 * 1024 = 1,048,576 bytes is not decoded. That case, a failed fetch and
        // unreadable data all leave the image null, and the row keeps its placeholder.
        if (bytes && bytes->size() <= kMaxIconBytes) {
            image.loadFromData(QByteArray::fromStdString(*bytes));
        }
        runOnMain([key, image, guard] {
            // The result is stored even if the screen has closed, so the next one finds it ready.
            // Only a real image calls for a reload.
            iconCache().insert(key, image);
            if (guard && !image.isNull()) {
                guard->reload();
            }
        });
    });
}

// Opens the server of a row and returns its page, or null when the row is out of range.
UPnPFolderController* UPnPController::openRow(int row) {
    if (row < 0 || row >= static_cast<int>(servers_.size())) {
        return nullptr;
    }
    const MediaServer& server = servers_[static_cast<std::size_t>(row)];
    // "0" is the ID that the UPnP ContentDirectory service gives its root container, so browsing
    // starts at the top of the server.
    auto* folder = new UPnPFolderController(environment_, server, "0",
                                            QString::fromStdString(server.friendlyName));
    if (NavigationController* navigation = navigationController()) {
        navigation->pushViewController(folder);
    }
    return folder;
}

}  // namespace lorvane
