// The media server screens on the offscreen platform: the server list over a device table that
// the test fills, and folder screens over a real minidlna.
#include <atomic>
#include <thread>

#include <unistd.h>

#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolButton>

#include "documents_fixture.h"
#include "library/screens/media_item_list.h"
#include "library/screens/upnp_controller.h"
#include "library/screens/upnp_folder_controller.h"
#include "library/upnp/content_directory.h"
#include "library/upnp/media_server_discovery.h"
#include "platform/notification_center.h"
#include "support/minidlna_server.h"

namespace lorvane {
namespace {

// A network whose devices the test announces.
class FakeDiscovery : public MediaServerDiscovery {
  public:
    // Hands out the same table on each call, so what a test puts in reaches the screen that holds
    // it.
    std::shared_ptr<DeviceTable> deviceTable() override { return table_; }
    bool search() override {
        // A search finds nothing by itself; it is counted, and devices appear when the test
        // updates the table.
        ++searches;
        return true;
    }
    // Atomic, so the count can be read in the test whichever thread calls search().
    std::atomic<int> searches = 0;

  private:
    std::shared_ptr<DeviceTable> table_ = std::make_shared<DeviceTable>();
};

// Fills in what the server list needs. The control URL for browsing stays unset, so a test that
// opens a folder on such a server has to set it. The host lies in a range reserved for
// documentation, so no real device is expected there.
MediaServer fakeServer(const std::string& name, const std::string& udn,
                       const std::string& type = kMediaServerDeviceType) {
    MediaServer server;
    server.friendlyName = name;
    server.udn = udn;
    server.deviceType = type;
    server.descriptionURL = "http://192.0.2.7:8200/rootDesc.xml";
    return server;
}

// Reads the display text through the general model interface, so it serves the full item model as
// well as the filtered one behind a view.
QStringList rowNames(const QAbstractItemModel& model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
        names << model.index(row, 0).data().toString();
    }
    return names;
}

std::string screenshotFolder() {
    const std::string folder = test::mediaPath("screenshots");
    // Does nothing when the folder is already there, so the tests can call this in any order.
    std::filesystem::create_directories(folder);
    return folder;
}

// Title i goes into the clip t<i>.mp3. The size is also the expected number of indexed songs, rows
// and queued files, so a title added here widens those checks. The letters lie outside ASCII on
// purpose for the search and the display, and just one title may contain "ärger", because the
// search test expects one row.
const std::vector<std::string> kTitles = {"Čaj o páté", "Ärger im Büro", "Жёлтый дом"};

class UPnPScreensTest : public test::DocumentsFixture {
  protected:
    UPnPEnvironment environment(MediaServerDiscovery* discovery) {
        return {database_, &presenter_, discovery};
    }

    // A minidlna with three songs under "Browse Folders/Musique" and a movie under ".../Vidéos".
    void startServer() {
        const auto folder = test::scratchFolder("minidlna");
        // The file names are plain while the titles come from kTitles, so a row that shows a title
        // cannot have got it from the file name.
        for (std::size_t i = 0; i < kTitles.size(); ++i) {
            ASSERT_TRUE(
                test::makeClip(folder / "media" / "Musique" / ("t" + std::to_string(i) + ".mp3"),
                               "audio", kTitles[i]));
        }
        ASSERT_TRUE(test::makeClip(folder / "media" / "Vidéos" / "m.mp4", "video", "Фильм"));
        // The letters limit a folder to one kind of media in minidlna: A for audio and V for
        // video. The process id in the name keeps servers of test runs going on at the same time
        // apart.
        server_ = std::make_unique<test::MinidlnaServer>(
            folder / "server",
            std::vector<test::MinidlnaServer::MediaFolder>{{'A', folder / "media" / "Musique"},
                                                           {'V', folder / "media" / "Vidéos"}},
            "Lorvane Screens " + std::to_string(::getpid()));
        std::string reason;
        ASSERT_TRUE(server_->start(reason)) << reason;
        // minidlna indexes in the background. Without waiting for three songs and one movie, a
        // test could browse a folder that is still half filled, and its row counts would vary from
        // run to run.
        ASSERT_TRUE(server_->waitForItems({"Browse Folders", "Musique"}, kTitles.size()));
        ASSERT_TRUE(server_->waitForItems({"Browse Folders", "Vidéos"}, 1));
    }

    void TearDown() override {
        // The server is still running during the base TearDown, so requests under way at that
        // point still have something to answer them.
        DocumentsFixture::TearDown();
        server_.reset();
    }

    // Stays null in tests that do not call startServer(); the reset in TearDown then has nothing
    // to do.
    std::unique_ptr<test::MinidlnaServer> server_;
};

TEST_F(UPnPScreensTest, ServerListFollowsTheDeviceTable) {
    FakeDiscovery discovery;
    auto* screen = new UPnPController(environment(&discovery));
    navigation_ = std::make_unique<NavigationController>(screen);
    navigation_->resize(480, 360);
    navigation_->show();

    // Opening searches, with the busy line on.
    EXPECT_EQ(discovery.searches, 1);
    EXPECT_TRUE(screen->isSearching());
    EXPECT_EQ(screen->title(), "UPnP/DLNA");
    EXPECT_EQ(screen->listView()->model()->rowCount(), 0);

    // A server that shows up later, announced from another thread, is listed at once; a device
    // of another type is not.
    std::thread announcer([&] {
        // The expiry lies an hour ahead, so no entry runs out during the test and the row that
        // goes later goes because of remove().
        discovery.deviceTable()->update(fakeServer("Wohnzimmer NAS", "uuid:1"),
                                        DeviceTable::Clock::now() + std::chrono::hours(1));
        discovery.deviceTable()->update(
            fakeServer("Kitchen speaker", "uuid:2", "urn:schemas-upnp-org:device:MediaRenderer:1"),
            DeviceTable::Clock::now() + std::chrono::hours(1));
        discovery.deviceTable()->update(fakeServer("Ателье", "uuid:3"),
                                        DeviceTable::Clock::now() + std::chrono::hours(1));
    });
    // After the join the three updates are in the table. This thread has not run its event loop
    // since, so the wait below also covers the way of the change from the other thread to the
    // rows.
    announcer.join();
    ASSERT_TRUE(
        test::processEventsUntil([&] { return screen->listView()->model()->rowCount() == 2; }));
    // Three updates give two rows, because the renderer "uuid:2" is left out by its device type.
    EXPECT_EQ(rowNames(*screen->listView()->model()), (QStringList{"Wohnzimmer NAS", "Ателье"}));
    EXPECT_FALSE(screen->isSearching());  // a change ends the indicator
    // The fake server names no icon, so the picture stays the placeholder's name, a string. A
    // fetched icon would be an image instead, as in the next test.
    EXPECT_EQ(screen->listView()->model()->index(0, 0).data(FileItemModel::PictureRole),
              QStringLiteral("MediaServerPlaceholder"));

    // F5 and the bar's Refresh button search again.
    screen->listView()->setFocus();
    // The key goes to the list view, which is why it takes the focus first.
    QTest::keyClick(screen->listView(), Qt::Key_F5);
    EXPECT_EQ(discovery.searches, 2);
    EXPECT_TRUE(screen->isSearching());
    auto* button = navigation_->findChild<QToolButton*>(QStringLiteral("refreshButton"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->accessibleName(), "Refresh");
    button->click();
    // The search begun by F5 was still shown as running at the click, and yet the count goes from
    // 2 to 3: a running search does not hold back a new one.
    EXPECT_EQ(discovery.searches, 3);

    // The indicator ends by itself when nothing changes.
    EXPECT_TRUE(test::processEventsUntil([&] { return !screen->isSearching(); }));

    // One that leaves is dropped.
    discovery.deviceTable()->remove("uuid:1");
    ASSERT_TRUE(
        test::processEventsUntil([&] { return screen->listView()->model()->rowCount() == 1; }));
    // Entries are removed by their device id, so "uuid:1" takes away the first row and "uuid:3"
    // stays.
    EXPECT_EQ(rowNames(*screen->listView()->model()), QStringList{"Ателье"});
    EXPECT_TRUE(
        navigation_->grab().save(QString::fromStdString(screenshotFolder() + "/upnp-servers.png")));
}

TEST_F(UPnPScreensTest, FoldersOfARealServerBrowseAndPlay) {
    startServer();
    FakeDiscovery discovery;
    // The description comes from the running server itself and goes into the fake table by hand,
    // so this test does not depend on discovery over the network.
    const auto description = server_->mediaServer();
    ASSERT_TRUE(description);
    discovery.deviceTable()->update(*description,
                                    DeviceTable::Clock::now() + std::chrono::hours(1));
    // The table is filled before the screen is made, so the row is there at once and can be
    // checked without running the event loop.
    auto* servers = new UPnPController(environment(&discovery));
    navigation_ = std::make_unique<NavigationController>(servers);
    navigation_->resize(480, 400);
    navigation_->show();
    ASSERT_EQ(servers->listView()->model()->rowCount(), 1);
    // minidlna's own icon replaces the placeholder once fetched.
    EXPECT_TRUE(test::processEventsUntil([&] {
        // The role gives a string while the placeholder is shown and a QImage once the icon has
        // arrived, so the type alone tells the two apart.
        return servers->listView()
                   ->model()
                   ->index(0, 0)
                   .data(FileItemModel::PictureRole)
                   .typeId() == QMetaType::QImage;
    }));
    EXPECT_TRUE(navigation_->grab().save(
        QString::fromStdString(screenshotFolder() + "/upnp-server-icon.png")));

    // Enter on the server opens its root, titled with its name: containers only.
    servers->listView()->setFocus();
    // Return acts on the current row, so one has to be set first.
    servers->listView()->setCurrentIndex(servers->listView()->model()->index(0, 0));
    QTest::keyClick(servers->listView(), Qt::Key_Return);
    // The cast gives null when another kind of screen is on top, so the assertion also proves that
    // Return pushed a folder screen.
    auto* root = qobject_cast<UPnPFolderController*>(navigation_->topViewController());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->title(), QString::fromStdString(description->friendlyName));
    // The ContentDirectory standard fixes "0" as the id of the root container.
    EXPECT_EQ(root->rootID(), "0");
    // The screen is pushed before its content has arrived, so the rows may be read only after it
    // reports that it is loaded.
    ASSERT_TRUE(test::processEventsUntil([&] { return root->isLoaded(); }));
    const auto& rootModel = *root->itemList()->listView()->model();
    EXPECT_TRUE(rowNames(rootModel).contains("Browse Folders"));
    for (int row = 0; row < rootModel.rowCount(); ++row) {
        EXPECT_TRUE(rootModel.index(row, 0).data(FileItemModel::IsDirRole).toBool());
    }

    // Down two levels by choosing folder rows.
    auto open = [&](UPnPFolderController* folder, const QString& title) {
        const int row = static_cast<int>(rowNames(*folder->itemList()->model()).indexOf(title));
        EXPECT_GE(row, 0) << title.toStdString();
        folder->openRow(row);
        auto* child = qobject_cast<UPnPFolderController*>(navigation_->topViewController());
        // openRow() pushes the new screen before it returns. If it pushed nothing, the folder
        // itself would still be on top and this check would fail.
        EXPECT_NE(child, folder);
        EXPECT_TRUE(test::processEventsUntil([&] { return child->isLoaded(); }));
        EXPECT_EQ(child->title(), title);
        return child;
    };
    auto* browse = open(root, "Browse Folders");
    EXPECT_EQ(rowNames(*browse->itemList()->model()), (QStringList{"Musique", "Vidéos"}));
    auto* music = open(browse, "Musique");
    MediaItemList* list = music->itemList();
    ASSERT_EQ(list->model()->rowCount(), static_cast<int>(kTitles.size()));

    // Items are keyed by their resource URIs and analysed in the background.
    ASSERT_TRUE(test::processEventsUntil([&] {
        // Until its analysis is done an item may have no record or one without a type. Both are
        // checked here, because the loop below follows mediaFile without testing it again.
        for (const FileItem& item : list->model()->items()) {
            if (!item.mediaFile || item.mediaFile->mediaType != MediaTypeAudio) {
                return false;
            }
        }
        return true;
    }));
    // Row n of the model and entry n of objects() must be the same thing, since the screen's
    // objects and the list's items are compared by position.
    for (std::size_t row = 0; row < music->objects().size(); ++row) {
        const FileItem& item = list->model()->item(static_cast<int>(row));
        EXPECT_EQ(item.path, music->objects()[row].resourceURI);
        EXPECT_EQ(item.mediaFile->filename, item.path);
        // The record is read back from the database under the same URI, which shows that the
        // analysis was stored and not just kept in the item.
        EXPECT_EQ(database_->mediaFileWithFilename(item.path, false).mediaType, MediaTypeAudio);
        EXPECT_TRUE(list->model()
                        ->index(static_cast<int>(row))
                        .data(FileItemModel::SizeRole)
                        .toString()
                        .isEmpty());
    }
    EXPECT_TRUE(
        navigation_->grab().save(QString::fromStdString(screenshotFolder() + "/upnp-folder.png")));

    // The search narrows the rows, case-insensitively; the player still gets the whole folder.
    list->searchField()->setText(QStringLiteral("ärger"));
    ASSERT_EQ(list->listView()->model()->rowCount(), 1);
    EXPECT_EQ(list->listView()->model()->index(0, 0).data().toString(), "Ärger im Büro");
    EXPECT_TRUE(navigation_->grab().save(
        QString::fromStdString(screenshotFolder() + "/upnp-folder-search.png")));
    list->listView()->setFocus();
    // Row 0 is counted among the filtered rows. It has to be traced back to its item, since row 0
    // of the whole folder may be another song.
    list->listView()->setCurrentIndex(list->listView()->model()->index(0, 0));
    QTest::keyClick(list->listView(), Qt::Key_Return);
    ASSERT_EQ(presenter_.presented.size(), 1u);
    const auto& played = presenter_.presented.front();
    EXPECT_EQ(played.current->title.value_or(""), "Ärger im Büro");
    // The queue holds the three songs although one row is visible; the search changes what is
    // shown, not what is played from.
    EXPECT_EQ(played.list.size(), kTitles.size());
    EXPECT_EQ(played.repeatMode, 0);
    EXPECT_FALSE(played.shuffle);
}

TEST_F(UPnPScreensTest, ItemListKeepsTheOrderItIsGivenAndKeysItemsByURL) {
    const std::string known = "http://192.0.2.7:8200/MediaItems/1.mp3";
    // The record is stored before the list exists, so that setItems() can find it by its URL.
    MediaFile analysed = database_->mediaFileWithFilename(known, false);
    analysed.mediaType = MediaTypeAudio;
    analysed.title = "Known";
    analysed.duration = 61;
    database_->updateMediaFile(analysed);

    MediaItemList list(database_);
    // The names are in neither rising nor falling order, so a list that sorted them would be
    // noticed. The folder stands between two items that share one URL.
    std::vector<FileItem> items(3);
    items[0].filename = "zebra";
    items[0].path = known;
    items[1].filename = "Alpha";
    items[1].isDir = true;
    items[1].path = "upnp-container:7";
    items[2].filename = "mango";
    items[2].path = known;  // the same resource listed twice shares the record
    list.setItems(items);
    EXPECT_EQ(rowNames(*list.model()), (QStringList{"zebra", "Alpha", "mango"}));
    // Three items give two entries: the folder has none, and the shared resource counts once for
    // each item that names it.
    ASSERT_EQ(list.itemMediaFiles().size(), 2u);
    EXPECT_EQ(list.itemMediaFiles()[0]->title.value_or(""), "Known");
    // The 61 seconds stored above are one minute and one second.
    EXPECT_EQ(list.model()->index(0).data(FileItemModel::PositionRole).toString(), "00:01:01");

    // The refresh notification reads the records again.
    analysed.title = "Renamed";
    // Changing the database does not by itself tell the list, so the notification is posted after
    // the update; the other way round, the list could read the old title.
    database_->updateMediaFile(analysed);
    NotificationCenter::defaultCenter().post("RefreshMediaFilesNotification");
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return list.itemMediaFiles()[1]->title.value_or("") == "Renamed"; }));
}

TEST_F(UPnPScreensTest, AFailedBrowseLeavesAnEmptyFolder) {
    MediaServer gone = fakeServer("Gone", "uuid:9");
    // Browsing goes to the control URL, so pointing it at a port without a server is enough to
    // make the request fail.
    gone.contentDirectoryControlURL =
        "http://127.0.0.1:" + std::to_string(test::freePort()) + "/ctl";
    FakeDiscovery discovery;
    auto* folder = new UPnPFolderController(environment(&discovery), gone, "0", "Gone");
    navigation_ = std::make_unique<NavigationController>(folder);
    navigation_->resize(480, 300);
    navigation_->show();
    // The folder must report that it is loaded after a failure as well; otherwise this wait would
    // end without success and the screen would look busy for good.
    ASSERT_TRUE(test::processEventsUntil([&] { return folder->isLoaded(); }));
    EXPECT_EQ(folder->itemList()->model()->rowCount(), 0);
    EXPECT_TRUE(navigation_->grab().save(
        QString::fromStdString(screenshotFolder() + "/upnp-folder-empty.png")));
}

}  // namespace
}  // namespace lorvane
