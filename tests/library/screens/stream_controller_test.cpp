// The Streams screen and its form on the offscreen platform, saving to a real folder and store
// against an HTTP server of the test.
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QDialog>
#include <QLineEdit>

#include "documents_fixture.h"
#include "library/screens/stream_controller.h"
#include "library/screens/stream_manager_controller.h"
#include "platform/progress_overlay.h"
#include "support/media_http_server.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// Drives the stream list and its title and address form through their widgets, with saves going to
// a real folder, a database and an HTTP server that serves one clip as live.ts. A test either
// builds a form alone or shows the manager and asks its list for a form. The form is filled by
// saveInForm or by key events, and because a save ends later, the test runs the event loop until
// the form reports back or goes away. Then it compares the list's rows, the folder and the alert.
// Tests that need existing streams write the .stream files before they show the manager.
class StreamScreensTest : public test::DocumentsFixture {
  protected:
    void SetUp() override {
        // The base fixture goes first, because home_ is used on the next line to build the streams
        // folder.
        DocumentsFixture::SetUp();
        streams_ = (home_ / "Library" / "Streams").string();
        fs::create_directories(streams_);
        server_ = std::make_unique<test::MediaHttpServer>(test::mediaPath("stream.ts"), "live.ts",
                                                          "video/mp2t");
    }
    void TearDown() override {
        // The QPointer is null when a test never showed a manager, and turns null if the manager
        // was destroyed earlier. The manager goes before the base TearDown because it was built
        // with that fixture's database and presenter.
        if (manager_) {
            delete manager_;
        }
        DocumentsFixture::TearDown();
    }

    DocumentsController* showManager() {
        // The manager gets the same folder that the tests write into and compare paths against, so
        // a row's filename is streams_ plus "/" plus its name.
        manager_ = new StreamManagerController(streams_, database_, &presenter_);
        manager_->resize(640, 420);
        manager_->show();
        return manager_->documentsController();
    }

    // Fills the open form and waits for its save to end; true when it saved.
    bool saveInForm(StreamController* form, const QString& title, const QString& url) {
        form->titleField()->setText(title);
        form->urlField()->setText(url);
        bool finished = false;
        bool saved = false;
        QObject::connect(form, &StreamController::saveFinished, form, [&](bool ok) {
            finished = true;
            saved = ok;
        });
        // The slot is connected before this call, so an end reported straight away is noticed as
        // well.
        form->doneTapped();
        EXPECT_TRUE(test::processEventsUntil([&] { return finished; }));
        return saved;
    }

    std::string streams_;
    std::unique_ptr<test::MediaHttpServer> server_;
    QPointer<StreamManagerController> manager_;
};

TEST_F(StreamScreensTest, DoneIsEnabledExactlyForATitleThatCanBeAFileNameAndAnAddress) {
    StreamController form(database_, streams_);
    // The longest title comes from the file name limit of 255 bytes: 248 letters plus the 7 of
    // ".stream" make 255, while 249 make 256. A title with a slash would be a path and ".." names
    // a folder. The address just has to be non-empty, so "x" will do.
    const struct {
        QString title;
        QString url;
        bool enabled;
    } cases[] = {
        {"", "", false},
        {"News", "", false},
        {"", "http://example.org/a.ts", false},
        {"News", "http://example.org/a.ts", true},
        {"   ", "x", true},  // spaces are a title
        {"a/b", "http://example.org/a.ts", false},
        {"..", "http://example.org/a.ts", false},
        {QString(249, 'x'), "http://example.org/a.ts", false},
        {QString(248, 'x'), "http://example.org/a.ts", true},
        {QString::fromUtf8("Радио"), "http://example.org/a.ts", true},
    };
    // One form runs through the whole table, so the button has to turn off again too, for example
    // from the title of spaces to "a/b".
    for (const auto& item : cases) {
        form.titleField()->setText(item.title);
        form.urlField()->setText(item.url);
        EXPECT_EQ(form.doneItem()->isEnabled(), item.enabled)
            << item.title.toStdString() << " | " << item.url.toStdString();
    }
}

TEST_F(StreamScreensTest, ReturnMovesFromTitleToAddressAndThereActsAsDone) {
    DocumentsController* list = showManager();
    StreamController* form = list->presentStreamController();
    ASSERT_NE(form, nullptr);
    QWidget* sheet = form->window();
    ASSERT_TRUE(test::processEventsUntil([&] { return sheet->isVisible(); }));
    // A widget has keyboard focus only in an active window, so without this wait the focus checks
    // could fail although the form chose the right field.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    EXPECT_TRUE(form->titleField()->hasFocus()) << "a new stream starts at its title";

    QTest::keyClicks(form->titleField(), "Live");
    QTest::keyClick(form->titleField(), Qt::Key_Return);
    EXPECT_TRUE(form->urlField()->hasFocus());
    EXPECT_FALSE(form->isSaving());
    // Without an address Return does nothing.
    QTest::keyClick(form->urlField(), Qt::Key_Return);
    EXPECT_FALSE(form->isSaving());

    QTest::keyClicks(form->urlField(), QString::fromStdString(server_->url("live.ts")));
    const fs::path shots = test::mediaPath("screenshots");
    fs::create_directories(shots);
    EXPECT_TRUE(sheet->grab().save(QString::fromStdString((shots / "stream-form.png").string())));
    // The save begins inside the key event, so isSaving() and the overlay can be checked right
    // after it without running the event loop first.
    QTest::keyClick(form->urlField(), Qt::Key_Return);
    EXPECT_TRUE(form->isSaving());
    auto* indicator = form->findChild<ProgressOverlay*>();
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_EQ(indicator->text(), "Please wait...");
    // Saved: the sheet goes and the list shows the new stream with its record.
    QPointer<QWidget> watched = sheet;
    // The sheet may be hidden or destroyed when it closes. The QPointer turns null in the second
    // case, so the condition does not touch a deleted widget; form and sheet must not be used
    // after this.
    ASSERT_TRUE(test::processEventsUntil([&] { return !watched || !watched->isVisible(); }));
    EXPECT_EQ(names(*list), std::vector<std::string>{"Live.stream"});
    EXPECT_TRUE(analysed(*list, "Live.stream"));
    // The item keeps its file name "Live.stream", while the text shown in the row leaves out the
    // extension.
    EXPECT_EQ(rowText(*list, "Live.stream", Qt::DisplayRole), "Live");
}

TEST_F(StreamScreensTest, FailedSavesShowTheirAlertsAndKeepTheForm) {
    DocumentsController* list = showManager();
    StreamController* form = list->presentStreamController();
    const QString url = QString::fromStdString(server_->url("live.ts"));
    ASSERT_TRUE(saveInForm(form, "Kept", url));
    // The list reports no form once the first one is gone, so the next presentStreamController()
    // starts from a new one.
    ASSERT_TRUE(test::processEventsUntil([&] { return list->streamController() == nullptr; }));

    form = list->presentStreamController();
    // Title and address are those just saved, but this form adds a stream instead of changing one,
    // so its own title counts as taken.
    EXPECT_FALSE(saveInForm(form, "Kept", url));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->text(), "<b>Error</b>");
    EXPECT_EQ(alert()->informativeText(), "Stream \"Kept\" already exists");
    clickAlertButton("okButton");

    // "Gone" is a free title, so the address is the one thing left that can make this save fail.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/live.ts").arg(test::refusedPort());
    EXPECT_FALSE(saveInForm(form, "Gone", refused));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->informativeText(), "Unable to open stream \"" + refused + "\"");
    clickAlertButton("okButton");
    EXPECT_TRUE(form->isVisible()) << "the form stays for another try";
    EXPECT_FALSE(fs::exists(streams_ + "/Gone.stream"));
    // The failed save must leave no trace in the list either: "Kept" from the first save remains
    // the single row.
    EXPECT_EQ(names(*list), std::vector<std::string>{"Kept.stream"});
}

TEST_F(StreamScreensTest, RenamingAStreamOpensTheFormWithItsTitleAndAddress) {
    const std::string url = server_->url("live.ts");
    // The file holds the bare address without a line end, and the form is expected to show exactly
    // these bytes as its address.
    std::ofstream(streams_ + "/Old Name.stream", std::ios::binary) << url;
    DocumentsController* list = showManager();
    ASSERT_TRUE(test::processEventsUntil([&] { return analysed(*list, "Old Name.stream"); }));
    list->setEditing(true);
    // The folder holds one stream, so row 0 is "Old Name". Rename works on the selected row, so
    // the selection comes before the trigger.
    list->selectRow(0);
    list->findChild<QAction*>(QStringLiteral("renameButton"))->trigger();
    StreamController* form = list->streamController();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(list->isEditing());
    EXPECT_EQ(form->title(), "Edit Stream") << "changing a stream is not adding one";
    EXPECT_EQ(form->titleField()->text(), "Old Name");
    EXPECT_EQ(form->urlField()->text(), QString::fromStdString(url));
    EXPECT_TRUE(form->doneItem()->isEnabled());

    ASSERT_TRUE(saveInForm(form, "New Name", QString::fromStdString(url)));
    ASSERT_TRUE(test::processEventsUntil([&] { return list->streamController() == nullptr; }));
    // One row is left: the save replaced the old stream instead of adding a second one beside it.
    EXPECT_EQ(names(*list), std::vector<std::string>{"New Name.stream"});
}

TEST_F(StreamScreensTest, AStreamPlaysWithTheOthersRepeatingInOrder) {
    const std::string url = server_->url("live.ts");
    // The three files differ in name alone, so the player's choice below can be told by its path.
    for (const char* title : {"A", "B", "C"}) {
        std::ofstream(streams_ + "/" + title + ".stream", std::ios::binary) << url;
    }
    // Not a stream: never listed.
    std::ofstream(streams_ + "/notes.txt") << "x";
    DocumentsController* list = showManager();
    EXPECT_EQ(list->title(), "Streams");
    ASSERT_TRUE(test::processEventsUntil([&] {
        return analysed(*list, "A.stream") && analysed(*list, "B.stream") &&
               analysed(*list, "C.stream");
    }));
    EXPECT_EQ(names(*list), (std::vector<std::string>{"A.stream", "B.stream", "C.stream"}));
    const fs::path shots = test::mediaPath("screenshots");
    fs::create_directories(shots);
    EXPECT_TRUE(manager_->grab().save(QString::fromStdString((shots / "streams.png").string())));
    // Row 1 is "B.stream" in the order checked above. The player gets the whole list of three with
    // B as the current file, not B alone.
    list->openRow(1);
    ASSERT_EQ(presenter_.presented.size(), 1u);
    const auto& shown = presenter_.presented.front();
    EXPECT_EQ(shown.current->filename, streams_ + "/B.stream");
    EXPECT_EQ(shown.list.size(), 3u);
    EXPECT_EQ(shown.repeatMode, 1);
    EXPECT_FALSE(shown.shuffle);
}

}  // namespace
}  // namespace lorvane
