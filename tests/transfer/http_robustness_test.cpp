// The server under awkward clients: overlapping uploads, requests that fail half-way, slow and
// too many connections, requests sent from other sites' pages.
#include <atomic>
#include <condition_variable>
#include <cstdio>

#include "http_test_fixture.h"

namespace lorvane {
namespace {

using namespace test;

// An upload sent in two pieces on a raw connection: the head and the start of the file first.
class SplitUpload {
  public:
    SplitUpload(uint16_t port, const std::string& target, const std::string& content)
        : client_(port), body_(content) {
        const std::size_t half = content.size() / 2;
        client_.send(body_.requestHead(target) + body_.head + content.substr(0, half));
        rest_ = content.substr(half) + body_.tail;
    }
    std::string finish() {
        client_.send(rest_);
        return client_.receiveAnswerBody();
    }

  private:
    RawClient client_;
    MultipartBody body_;
    std::string rest_;
};

// Calls `send` with 0, 1, 2... every `pace` on its own thread until destroyed or it fails.
class Trickle {
  public:
    Trickle(std::chrono::milliseconds pace, std::function<bool(int)> send)
        : thread_([this, pace, send = std::move(send)] {
              std::unique_lock lock(mutex_);
              for (int step = 0; !stop_ && send(step); ++step) {
                  stopped_.wait_for(lock, pace, [this] { return stop_; });
              }
          }) {}
    ~Trickle() {
        {
            std::lock_guard guard(mutex_);
            stop_ = true;
        }
        stopped_.notify_all();
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::thread thread_;
};

std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Two uploads of one new name overlap: the one that finishes second must not replace the first.
TEST_F(HttpServerTest, OverlappingUploadsOfOneNameNeverReplaceEachOther) {
    SplitUpload first(port(), "/createfile?path=/same.bin&size=200000", std::string(200'000, 'a'));
    // The first upload has passed its checks once its temporary file exists.
    ASSERT_TRUE(waitUntil([this] { return entries(temporary_) == 1; }));
    EXPECT_EQ(upload("/createfile?path=/same.bin&size=100", std::string(100, 'b')).body, ok());
    EXPECT_EQ(first.finish(), refused("File/Directory already exists"));
    EXPECT_TRUE(readFile(root_ / "same.bin") == std::string(100, 'b')) << "the second upload";
    EXPECT_TRUE(waitUntil([this] { return fs::is_empty(temporary_); }));
    EXPECT_EQ(events(), (std::vector<std::string>{"uploaded " + root_.string() + "//same.bin"}));
}

// Uploads are written to a hidden folder of Documents (one file system, so the finished file
// is renamed into place): emptied when the server starts, never listed, never reachable.
TEST_F(HttpServerTest, UploadsAreStagedInAHiddenFolderOfDocuments) {
    std::ofstream(temporary_ / "left-from-a-crash") << "stale";
    startServer();
    EXPECT_TRUE(fs::is_empty(temporary_));
    SplitUpload upload(port(), "/createfile?path=/big.bin&size=200000", std::string(200'000, 'a'));
    ASSERT_TRUE(waitUntil([this] { return entries(temporary_) == 1; }));
    const std::string staged = fs::directory_iterator(temporary_)->path().filename().string();
    EXPECT_EQ(get("/getcontent?path=/").body.find("lorvane-staging"), std::string::npos);
    for (const std::string& target :
         {"/getcontent?path=/" + std::string(kStagingFolderName),
          "/getfile?path=/" + std::string(kStagingFolderName) + "/" + staged,
          "/delete?path=/" + std::string(kStagingFolderName),
          "/rename?path=/" + std::string(kStagingFolderName) + "&newpath=/seen"}) {
        EXPECT_EQ(get(target).body, refused("File/Directory not found")) << target;
    }
    EXPECT_EQ(upload.finish(), ok());
    EXPECT_TRUE(readFile(root_ / "big.bin") == std::string(200'000, 'a'));
    EXPECT_TRUE(waitUntil([this] { return fs::is_empty(temporary_); }));
}

// Each of these used to end without an answer; each now has a JSON reply with a message and
// leaves no temporary file behind.
TEST_F(HttpServerTest, FailuresAreAnsweredAndLeaveNoTemporaryFile) {
    const std::string longName(300, 'n');
    std::ofstream(root_ / "a.txt") << "a";
    fs::create_directories(root_ / "Folder" / "Inside");
    fs::create_symlink(base_ / "nothing", root_ / "Folder" / "dangling");
    fs::create_symlink("loop", root_ / "Folder" / "loop");

    // A listing with a link that leads nowhere (or round in a circle) lists it.
    const auto listing = get("/getcontent?path=/Folder").body;
    EXPECT_TRUE(validJson(listing)) << listing;
    EXPECT_NE(listing.find("{\"name\":\"dangling\",\"ext\":\"dir\",\"size\":\"\"}"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("{\"name\":\"loop\",\"ext\":\"dir\",\"size\":\"\"}"), std::string::npos)
        << listing;

    // Uploads into a missing folder or under an impossible name, several times over.
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(
            upload("/createfile?path=/Missing/x.bin&size=100000", std::string(100000, 'x')).body,
            refused("File/Directory not found"));
        EXPECT_EQ(
            upload("/createfile?path=/" + longName + "&size=100000", std::string(100000, 'x')).body,
            refused("Invalid path"));
        EXPECT_EQ(upload("/createfile?path=/a.txt/x.bin&size=1", "x").body,
                  refused("File/Directory not found"));
        EXPECT_TRUE(fs::is_empty(temporary_)) << attempt;
    }
    // Renames into a missing folder, under an impossible name, into themselves.
    EXPECT_EQ(get("/rename?path=/a.txt&newpath=/Missing/a.txt").body,
              refused("File/Directory not found"));
    EXPECT_EQ(get("/rename?path=/a.txt&newpath=/" + longName).body, refused("Invalid path"));
    EXPECT_EQ(get("/rename?path=/Folder&newpath=/Folder/Inside/Folder").body,
              refused("File/Directory rename error"));
    EXPECT_TRUE(fs::exists(root_ / "a.txt"));
    EXPECT_TRUE(fs::exists(root_ / "Folder" / "Inside"));
    // Folders under impossible names, paths with impossible parts.
    EXPECT_EQ(get("/createdir?path=/" + longName).body, refused("Invalid path"));
    EXPECT_EQ(get("/getcontent?path=/" + longName).body, refused("Invalid path"));
    EXPECT_EQ(get("/getfile?path=/a.txt/x").body, refused("File/Directory not found"));
    // Malformed escapes are parameters that are not there.
    EXPECT_EQ(get("/getcontent?path=%zz").body, refused("Bad request parameters"));
    EXPECT_EQ(get("/delete?path=/a%2").body, refused("Bad request parameters"));
    EXPECT_TRUE(fs::exists(root_ / "a.txt"));
    EXPECT_TRUE(fs::is_empty(temporary_));
}

// An upload whose client goes away half-way leaves nothing behind.
TEST_F(HttpServerTest, AnAbandonedUploadLeavesNothing) {
    {
        SplitUpload abandoned(port(), "/createfile?path=/gone.bin&size=300000",
                              std::string(300'000, 'g'));
        ASSERT_TRUE(waitUntil([this] { return entries(temporary_) == 1; }));
    }
    EXPECT_TRUE(waitUntil([this] { return fs::is_empty(temporary_); }));
    EXPECT_FALSE(fs::exists(root_ / "gone.bin"));
    EXPECT_EQ(get("/getcontent?path=/").body, "{\"result\":true,\"message\": null,\"data\":[]}");
}

// Uploads that declare their length, as browsers send them, and downloads keep their connection
// usable: a body without its closing delimiter is refused and leaves nothing, and the next
// upload and a download follow on the same connection.
TEST_F(HttpServerTest, DeclaredLengthUploadsAndDownloadsShareAConnection) {
    RawClient client(port());
    MultipartBody unfinished(std::string(100'000, 'u'));
    unfinished.tail = "\r\n";
    ASSERT_TRUE(client.send(unfinished.requestHead("/createfile?path=/u.bin&size=100000") +
                            unfinished.head + unfinished.content + unfinished.tail));
    EXPECT_EQ(client.receiveAnswerBody(), refused("The upload did not arrive complete"));
    EXPECT_FALSE(fs::exists(root_ / "u.bin"));
    EXPECT_TRUE(fs::is_empty(temporary_));

    const std::string nearDelimiter = "\r\n--" + MultipartBody::boundary();
    MultipartBody whole(std::string(300'000, 'w') +
                        nearDelimiter.substr(0, nearDelimiter.size() - 1));
    const std::string target =
        "/createfile?path=/w.bin&size=" + std::to_string(whole.content.size());
    ASSERT_TRUE(client.send(whole.requestHead(target) + whole.head + whole.content + whole.tail));
    EXPECT_EQ(client.receiveAnswerBody(), ok());
    EXPECT_TRUE(readFile(root_ / "w.bin") == whole.content);

    ASSERT_TRUE(client.send("GET /getfile?path=/w.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_TRUE(client.receiveAnswerBody() == whole.content);
}

// The temporary folder on another file system (here a tmpfs) than Documents.
TEST_F(HttpServerTest, UploadsCrossFileSystems) {
    char folder[] = "/dev/shm/lorvane-upload-XXXXXX";
    if (!fs::is_directory("/dev/shm") || !mkdtemp(folder)) {
        GTEST_SKIP() << "no /dev/shm";
    }
    fs::remove(temporary_);  // the staging folder the first server made, empty
    temporary_ = folder;
    startServer();
    EXPECT_EQ(upload("/createfile?path=/far.bin&size=70000", std::string(70'000, 'f')).body, ok());
    EXPECT_TRUE(readFile(root_ / "far.bin") == std::string(70'000, 'f'));
    EXPECT_EQ(upload("/createfile?path=/far.bin&size=1", "x").body,
              refused("File/Directory already exists"));
    EXPECT_TRUE(fs::is_empty(temporary_));
    EXPECT_EQ(entries(root_), 1u) << "no half-copied file left beside it";
    fs::remove_all(folder);
}

// "size" is a whole number of bytes and nothing else; a refused upload says why.
TEST_F(HttpServerTest, SizeIsAWholeNumber) {
    for (const char* size : {"5abc", "-5", "+5", "%205", "5%20", "0x10", "5.0", "1e3", "5%00",
                             "18446744073709551621", "99999999999999999999999"}) {
        EXPECT_EQ(upload(std::string("/createfile?path=/s.bin&size=") + size, "12345").body,
                  refused("Bad request parameters"))
            << size;
        EXPECT_FALSE(fs::exists(root_ / "s.bin")) << size;
    }
    EXPECT_EQ(upload("/createfile?path=/s.bin&size=6", "12345").body,
              refused("The upload did not arrive complete"));
    EXPECT_EQ(upload("/createfile?path=/s.bin&size=4", "12345").body,
              refused("The upload did not arrive complete"));
    EXPECT_EQ(upload("/createfile?path=/s.bin&size=05", "12345").body, ok());
    EXPECT_TRUE(fs::is_empty(temporary_));
}

// Slow clients that send a request head a line at a time hold no server thread for long, and
// while fifty of them trickle, the server answers everyone else at once.
TEST_F(HttpServerTest, FiftySlowClientsDoNotStarveTheOthers) {
    ConnectionLimits limits;
    limits.maxConnectionsPerAddress = 100;  // all clients here come from 127.0.0.1
    startServer(limits);
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 50; ++i) {
        slow.push_back(std::make_unique<RawClient>(port()));
        ASSERT_TRUE(slow.back()->connected());
        slow.back()->send("GET /getcontent?path=/ HTTP/1.1\r\n");
    }
    // One header line a second from each, far inside the server's limit on header lines.
    Trickle trickle(1'000ms, [&](int line) {
        for (auto& client : slow) {
            client->send("X-Line-" + std::to_string(line) + ": slow\r\n");
        }
        return true;
    });
    EXPECT_TRUE(waitUntil([this] { return server_->connectionCount() >= 50; }, 20'000ms));
    for (int i = 0; i < 20; ++i) {
        const auto answer = get("/createdir?path=/Folder" + std::to_string(i), {}, 5'000ms);
        ASSERT_EQ(answer.body, ok()) << i;
    }
    EXPECT_GE(server_->connectionCount(), 50) << "the slow clients were still there";
}

// A client that trickles its request head is cut off when the head time-out has passed.
TEST_F(HttpServerTest, ATricklingRequestHeadIsCutOff) {
    ConnectionLimits limits;
    limits.headTimeout = 1'000ms;
    startServer(limits);
    RawClient slow(port());
    slow.send("GET /getcontent?path=/ HTTP/1.1\r\n");
    const auto started = std::chrono::steady_clock::now();
    std::string received;
    {
        // One byte of one header value every 100 ms.
        slow.send("X-Slow: ");
        Trickle trickle(100ms, [&](int) { return slow.send("a"); });
        received = slow.receiveUntilClosed(30'000ms);
    }
    EXPECT_TRUE(slow.closedByServer());
    EXPECT_EQ(received.find("200 OK"), std::string::npos) << received;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    EXPECT_EQ(get("/getcontent?path=/").body, "{\"result\":true,\"message\": null,\"data\":[]}");
}

// One address has at most its share of requests served at once; the next is answered 503
// and closed, another address is served meanwhile, and a finished request lets the next in.
TEST_F(HttpServerTest, RequestsInProgressPerAddressAreCapped) {
    ConnectionLimits limits;
    limits.maxConnectionsPerAddress = 4;
    startServer(limits);
    // Four uploads from 127.0.0.1 wait for the rest of their bodies.
    std::vector<std::unique_ptr<SplitUpload>> uploads;
    for (int i = 0; i < 4; ++i) {
        uploads.push_back(std::make_unique<SplitUpload>(
            port(), "/createfile?path=/u" + std::to_string(i) + ".bin&size=200000",
            std::string(200'000, 'u')));
    }
    ASSERT_TRUE(waitUntil([this] { return entries(temporary_) == 4; }));
    RawClient over(port());
    over.send("GET /getcontent?path=/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const auto refusal = over.receiveUntilClosed(20'000ms);
    EXPECT_TRUE(over.closedByServer());
    EXPECT_EQ(refusal.rfind("HTTP/1.1 503", 0), 0u) << refusal;
    EXPECT_NE(refusal.find(refused("Too many connections")), std::string::npos) << refusal;

    // Another address is served meanwhile (any 127.x.y.z is this host on Linux).
    RawClient other(port(), "127.0.0.2");
    if (other.connected()) {
        other.send(
            "GET /getcontent?path=/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        const auto reply = other.receiveUntilClosed(20'000ms);
        EXPECT_NE(reply.find("{\"result\":true,\"message\": null,\"data\":[]}"), std::string::npos)
            << reply;
    }

    EXPECT_EQ(uploads.back()->finish(), ok());
    EXPECT_TRUE(waitUntil([this] { return get("/fileexists?path=/u3.bin").body == ok(); }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(uploads[i]->finish(), ok()) << i;
    }
}

// Fifty slow clients on one address (silent connections, request heads that trickle, bodies
// that never say where they end) lock out neither that address nor anyone else: waiting
// connections take no share, and requests that cannot say where their bodies end are answered
// at once.
TEST_F(HttpServerTest, FiftySlowClientsOnOneAddressLockNobodyOut) {
    std::vector<std::unique_ptr<RawClient>> silent, trickling, unbounded;
    for (int i = 0; i < 20; ++i) {
        silent.push_back(std::make_unique<RawClient>(port()));
        trickling.push_back(std::make_unique<RawClient>(port()));
        ASSERT_TRUE(trickling.back()->send("GET /getcontent?path=/ HTTP/1.1\r\nX-Slow: a"));
    }
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port()) + "\r\n";
    for (const std::string head : {"OPTIONS /createdir?path=/x HTTP/1.1\r\n" + host +
                                       "Origin: http://evil.example\r\n"
                                       "Access-Control-Request-Method: POST\r\n\r\n",
                                   "POST /createdir?path=/x HTTP/1.1\r\n" + host + "\r\n",
                                   "PUT /createfile?path=/x&size=1 HTTP/1.1\r\n" + host + "\r\n"}) {
        for (int i = 0; i < 4; ++i) {
            unbounded.push_back(std::make_unique<RawClient>(port()));
            ASSERT_TRUE(unbounded.back()->send(head));
        }
    }
    ASSERT_TRUE(waitUntil([this] { return server_->connectionCount() >= 40; }));
    for (std::size_t i = 0; i < unbounded.size(); ++i) {
        const auto answer = unbounded[i]->receiveUntil("\r\n\r\n", 20'000ms);
        if (i < 4) {
            EXPECT_EQ(answer.rfind("HTTP/1.1 204", 0), 0u) << answer;
            EXPECT_NE(answer.find("Allow: GET, HEAD, POST, OPTIONS\r\n"), std::string::npos)
                << answer;
            EXPECT_EQ(answer.find("Access-Control-Allow-Origin"), std::string::npos) << answer;
        } else {
            EXPECT_EQ(answer.rfind("HTTP/1.1 411", 0), 0u) << answer;
        }
    }
    EXPECT_FALSE(fs::exists(root_ / "x"));
    EXPECT_EQ(get("/getcontent?path=/", {}, 5'000ms).body,
              "{\"result\":true,\"message\": null,\"data\":[]}");
    EXPECT_EQ(get("/createdir?path=/Served", {}, 5'000ms).body, ok());
    EXPECT_GE(server_->connectionCount(), 40) << "the slow clients were still there";
}

// When every place is taken by connections that wait for a request, a new client still gets
// one: a waiting connection of the address that holds the most gives way.
TEST_F(HttpServerTest, WaitingConnectionsGiveWayToNewClients) {
    ConnectionLimits limits;
    limits.maxConnections = 8;
    limits.evictionGrace = 0ms;  // the silent connections give way as soon as they are there
    startServer(limits);
    std::vector<std::unique_ptr<RawClient>> waiting;
    for (int i = 0; i < 8; ++i) {
        waiting.push_back(std::make_unique<RawClient>(port()));
    }
    ASSERT_TRUE(waitUntil([this] { return server_->connectionCount() == 8; }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(get("/getcontent?path=/").body, "{\"result\":true,\"message\": null,\"data\":[]}")
            << i;
    }
    // Busy connections never give way: eight uploads in progress fill every place.
    waiting.clear();
    ASSERT_TRUE(waitUntil([this] { return server_->connectionCount() == 0; }));
    std::vector<std::unique_ptr<SplitUpload>> uploads;
    for (int i = 0; i < 8; ++i) {
        uploads.push_back(std::make_unique<SplitUpload>(
            port(), "/createfile?path=/b" + std::to_string(i) + ".bin&size=100000",
            std::string(100'000, 'b')));
    }
    ASSERT_TRUE(waitUntil([this] { return entries(temporary_) == 8; }));
    RawClient over(port());
    over.send("GET /getcontent?path=/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const auto refusal = over.receiveUntilClosed(20'000ms);
    EXPECT_EQ(refusal.rfind("HTTP/1.1 503", 0), 0u) << refusal;
    EXPECT_NE(refusal.find("Retry-After: "), std::string::npos) << refusal;
    for (auto& upload : uploads) {
        EXPECT_EQ(upload->finish(), ok());
    }
}

// Only requests addressed to this machine are answered, on every route: a page whose name a
// stranger's DNS server points here ("DNS rebinding") gets 421 and changes nothing.
TEST_F(HttpServerTest, RequestsForOtherHostsAreRefused) {
    std::ofstream(root_ / "a.txt") << "a";
    const std::string port = ":" + std::to_string(this->port());
    char full[256] = {};
    ASSERT_EQ(gethostname(full, sizeof full - 1), 0);
    const std::string name = std::string(full).substr(0, std::string(full).find('.'));
    for (const std::string& host : std::vector<std::string>{
             "127.0.0.1" + port, "127.0.0.1", "localhost" + port, "LOCALHOST." + port,
             "[::1]" + port, std::string(name) + port, std::string(name) + ".local" + port,
             std::string(name) + "-2.local" + port}) {
        EXPECT_EQ(get("/fileexists?path=/a.txt", {{"Host", host}}).body, ok()) << host;
    }
    const std::vector<std::string> routes = {"/createdir?path=/pwned",
                                             "/createfile?path=/pwned&size=1",
                                             "/rename?path=/a.txt&newpath=/pwned",
                                             "/delete?path=/a.txt",
                                             "/getcontent?path=/",
                                             "/getfile?path=/a.txt",
                                             "/fileexists?path=/a.txt",
                                             "/index.html",
                                             "/"};
    for (const std::string& host : std::vector<std::string>{
             "evil.example" + port, "evil.example", "127.0.0.1.evil.example" + port,
             "localhost.evil.example", std::string(name) + ".evil.example" + port,
             "203.0.113.9" + port, "[::1" + port, "x"}) {
        for (const auto& route : routes) {
            const auto answer =
                get(route, {{"Host", host}, {"Origin", "http://" + host}}, 20'000ms);
            EXPECT_EQ(answer.status, 421) << host << " " << route << ": " << answer.body;
        }
    }
    EXPECT_EQ(snapshot(root_), (std::map<std::string, std::string>{{"a.txt", "file a"}}));
    // HTTP/1.0 clients may leave Host out.
    RawClient old(this->port());
    old.send("GET /fileexists?path=/a.txt HTTP/1.0\r\n\r\n");
    const auto answer = old.receiveUntilClosed(20'000ms);
    EXPECT_NE(answer.find(ok()), std::string::npos) << answer;
}

// Create, upload, rename and delete refuse a request that a page of another site sent; reading
// commands and requests without an Origin (the page's own GETs, other programs) go on.
TEST_F(HttpServerTest, StateChangingCommandsRefuseOtherSites) {
    std::ofstream(root_ / "a.txt") << "a";
    const std::string self = "http://127.0.0.1:" + std::to_string(port());
    const std::string message = "Requests from other sites are refused";
    for (const Headers& foreign :
         std::vector<Headers>{{{"Origin", "http://evil.example"}},
                              {{"Origin", "null"}},
                              {{"Origin", "http://127.0.0.1:1"}},
                              {{"Origin", "https://127.0.0.1:" + std::to_string(port())}},
                              {{"Origin", self + ".evil.example"}},
                              {{"Sec-Fetch-Site", "cross-site"}},
                              {{"Sec-Fetch-Site", "same-site"}},
                              {{"Origin", self}, {"Sec-Fetch-Site", "cross-site"}}}) {
        const std::string context = foreign.front().second;
        EXPECT_EQ(get("/createdir?path=/New", foreign).body, refused(message)) << context;
        EXPECT_EQ(upload("/createfile?path=/up.txt&size=2", "up", foreign).body, refused(message))
            << context;
        EXPECT_EQ(get("/rename?path=/a.txt&newpath=/b.txt", foreign).body, refused(message))
            << context;
        EXPECT_EQ(get("/delete?path=/a.txt", foreign).body, refused(message)) << context;
        EXPECT_EQ(get("/fileexists?path=/a.txt", foreign).body, ok()) << context;
    }
    EXPECT_EQ(snapshot(root_), (std::map<std::string, std::string>{{"a.txt", "file a"}}));
    EXPECT_TRUE(fs::is_empty(temporary_));
    EXPECT_TRUE(events().empty());

    const Headers same = {{"Origin", self}, {"Sec-Fetch-Site", "same-origin"}};
    EXPECT_EQ(get("/createdir?path=/New", same).body, ok());
    EXPECT_EQ(upload("/createfile?path=/up.txt&size=2", "up", same).body, ok());
    EXPECT_EQ(get("/rename?path=/a.txt&newpath=/b.txt", {{"Sec-Fetch-Site", "none"}}).body, ok());
    EXPECT_EQ(get("/delete?path=/b.txt").body, ok());
    EXPECT_EQ(
        get("/createdir?path=/Other", {{"Origin", "HTTP://127.0.0.1:" + std::to_string(port())}})
            .body,
        ok());
}

}  // namespace
}  // namespace lorvane
