// Browsing and analysing the items of a real DLNA server (minidlna on the loopback interface).
#include <unistd.h>

#include <gtest/gtest.h>

#include "library/media_analysis.h"
#include "library/upnp/content_directory.h"
#include "support/minidlna_server.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

// Titles outside plain ASCII, so the clip tags, the server's listing and the parsing all have to
// keep the UTF-8 text intact. The index of a title is also the number in its clip's file name.
const std::vector<std::string> kTrackTitles = {"Čaj o páté", "Ärger im Büro", "Жёлтый дом",
                                               "Œuvre n°4", "Ξένος"};
const std::string kMovieTitle = "Фильм über Ελλάδα";

// One server is shared by the whole suite, as it has to be started and waited for; each test gets
// its own ContentDirectory built from a freshly read description.
class MinidlnaBrowseTest : public ::testing::Test {
  protected:
    // A failed assertion returns from here at once and skips the later steps, so server_ can still
    // be null afterwards; SetUp checks for that.
    static void SetUpTestSuite() {
        // Set up outside any test: one folder per process, so that parallel runs keep apart.
        folder_ = test::scratchFolder("minidlna_browse_" + std::to_string(::getpid()));
        const auto& folder = folder_;
        const auto music = folder / "media" / "Musique";
        const auto video = folder / "media" / "Vidéos";
        for (std::size_t i = 0; i < kTrackTitles.size(); ++i) {
            ASSERT_TRUE(test::makeClip(music / ("t" + std::to_string(i) + ".mp3"), "audio",
                                       kTrackTitles[i]));
        }
        ASSERT_TRUE(test::makeClip(video / "m.mp4", "video", kMovieTitle));
        server_ = new test::MinidlnaServer(folder / "server", {{'A', music}, {'V', video}},
                                           "Lorvane Test ÜPnP " + std::to_string(::getpid()));
        std::string reason;
        ASSERT_TRUE(server_->start(reason)) << reason;
        // A started server is not enough: the tests compare complete listings, so setup waits
        // until all five tracks, and then the movie, are listed.
        ASSERT_TRUE(server_->waitForItems({"Browse Folders", "Musique"}, kTrackTitles.size()));
        ASSERT_TRUE(server_->waitForItems({"Browse Folders", "Vidéos"}, 1));
    }
    static void TearDownTestSuite() {
        // The server goes before the folder, since its own files lie in there. Deleting a null
        // pointer does nothing, so this also holds after a setup that stopped early.
        delete server_;
        server_ = nullptr;
        std::filesystem::remove_all(folder_);
    }
    void SetUp() override {
        ASSERT_TRUE(server_);
        auto description = server_->mediaServer();
        ASSERT_TRUE(description);
        directory_.emplace(*description);
    }

    static inline std::filesystem::path folder_;
    static test::MinidlnaServer* server_;
    // Optional because a ContentDirectory can only be built once the description is there.
    std::optional<ContentDirectory> directory_;
};

test::MinidlnaServer* MinidlnaBrowseTest::server_ = nullptr;

TEST_F(MinidlnaBrowseTest, DescriptionNamesTheServerAndItsContentDirectory) {
    const MediaServer& server = directory_->server();
    EXPECT_EQ(server.deviceType, kMediaServerDeviceType);
    EXPECT_EQ(server.friendlyName, "Lorvane Test ÜPnP " + std::to_string(::getpid()));
    EXPECT_EQ(server.udn, "uuid:" + server_->uuid());
    const std::string origin = "http://127.0.0.1:" + std::to_string(server_->port()) + "/";
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with".
    EXPECT_EQ(server.contentDirectoryControlURL.rfind(origin, 0), 0u);
    EXPECT_EQ(server.iconURL.rfind(origin + "icons/", 0), 0u) << server.iconURL;
}

TEST_F(MinidlnaBrowseTest, RootListsTheServersTopContainers) {
    const auto root = directory_->browseDirectChildren("0");
    ASSERT_TRUE(root);
    std::vector<std::string> titles;
    for (const auto& object : *root) {
        EXPECT_TRUE(object.isContainer);
        EXPECT_FALSE(object.id.empty());
        titles.push_back(object.title);
    }
    // Only the presence of these three is checked; further containers and any order are accepted.
    for (const char* expected : {"Browse Folders", "Music", "Video"}) {
        EXPECT_NE(std::find(titles.begin(), titles.end(), expected), titles.end()) << expected;
    }
}

TEST_F(MinidlnaBrowseTest, FolderListsItsItemsWithTitlesAndResources) {
    // The path consists of titles, walked from the root; the result is the id that browsing needs.
    const auto id = directory_->containerAtPath({"Browse Folders", "Musique"});
    ASSERT_TRUE(id);
    const auto items = directory_->browseDirectChildren(*id);
    ASSERT_TRUE(items);
    std::vector<std::string> titles;
    for (const auto& item : *items) {
        EXPECT_FALSE(item.isContainer);
        EXPECT_EQ(item.resourceURI.rfind(
                      "http://127.0.0.1:" + std::to_string(server_->port()) + "/MediaItems/", 0),
                  0u)
            << item.resourceURI;
        EXPECT_NEAR(item.duration, 2.0, 0.3);
        titles.push_back(item.title);
    }
    // Both lists are sorted by bytes, so the order in which the server lists the tracks does not
    // matter here.
    std::vector<std::string> expected = kTrackTitles;
    std::sort(expected.begin(), expected.end());
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, expected);

    // A path that leads nowhere gives no value, while children() turns an unknown id into an empty
    // list.
    EXPECT_FALSE(directory_->containerAtPath({"Browse Folders", "Nowhere"}));
    EXPECT_TRUE(directory_->children("no-such-object").empty());
}

TEST_F(MinidlnaBrowseTest, SmallPagesGiveTheSameListInTheSameOrder) {
    const auto id = directory_->containerAtPath({"Browse Folders", "Musique"});
    ASSERT_TRUE(id);
    const auto whole = directory_->browseDirectChildren(*id);
    // Five tracks in pages of 2 take at least three requests (2 + 2 + 1). Comparing by index with
    // the unpaged list shows that no item is lost, repeated or moved at a page border.
    const auto paged = directory_->browseDirectChildren(*id, 2);
    ASSERT_TRUE(whole && paged);
    ASSERT_EQ(paged->size(), kTrackTitles.size());
    for (std::size_t i = 0; i < whole->size(); ++i) {
        EXPECT_EQ((*paged)[i].id, (*whole)[i].id);
        EXPECT_EQ((*paged)[i].resourceURI, (*whole)[i].resourceURI);
    }
}

TEST_F(MinidlnaBrowseTest, ItemsAreAnalysedThroughTheirResourceURIs) {
    // A width of 0 is what an audio item must report, as it has no picture.
    struct Case {
        std::vector<std::string> path;
        int mediaType;
        int width;
    } cases[] = {{{"Browse Folders", "Musique"}, MediaTypeAudio, 0},
                 {{"Browse Folders", "Vidéos"}, MediaTypeVideo, 160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.back());
        const auto id = directory_->containerAtPath(c.path);
        ASSERT_TRUE(id);
        const auto items = directory_->children(*id);
        ASSERT_FALSE(items.empty());
        MediaFile record;
        // The HTTP address stands where a file name would, so the analysis reads the clip through
        // the server.
        record.filename = items.front().resourceURI;
        analyzeMediaFile(record.filename, record);
        EXPECT_EQ(record.mediaType, c.mediaType);
        EXPECT_NEAR(record.duration, 2.0, 0.3);
        EXPECT_EQ(record.width, c.width);
        ASSERT_TRUE(record.title);
        // The title found by analysing the media must equal the one the server listed, so both
        // ways of reading it agree.
        EXPECT_EQ(*record.title, items.front().title);
    }
}

}  // namespace
}  // namespace lorvane
