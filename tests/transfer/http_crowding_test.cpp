// The server under crowds: more clients than places, uploads among them, bodies and downloads
// that crawl. Every client that sends a request gets an answer (its own or 503 with
// Retry-After); nothing in progress is cut to make room; crawling transfers are given up.
#include <atomic>
#include <thread>

#include "http_test_fixture.h"

namespace lorvane {
namespace {

using namespace test;

std::string from(int number) {
    return "127.0.4." + std::to_string(number);
}

// What an answer on a raw connection was: "200", "503" (with Retry-After) or what came.
std::string kindOf(const std::string& answer) {
    if (answer.rfind("HTTP/1.1 200", 0) == 0) {
        return "200";
    }
    if (answer.rfind("HTTP/1.1 503", 0) == 0 &&
        answer.find("\r\nRetry-After: ") != std::string::npos) {
        return "503";
    }
    return "no answer: " + answer.substr(0, 80);
}

class HttpCrowdingTest : public HttpServerTest {
  protected:
    // Generous waits: a loaded machine may be slow to send a head or the rest of a body.
    void start(ConnectionLimits limits) {
        limits.headTimeout = 30'000ms;
        limits.refusalHeadWait = 30'000ms;
        limits.refusalDrainWait = 30'000ms;
        startServer(limits);
    }
};

// Many more clients than places, each from an address of its own, each sending one request at
// once: each one gets a whole answer, and the server serves what it has room for.
TEST_F(HttpCrowdingTest, EveryClientThatSendsARequestIsAnswered) {
    ConnectionLimits limits;
    limits.maxConnections = 6;
    start(limits);
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 1; i <= 30; ++i) {
        clients.push_back(std::make_unique<RawClient>(port(), from(i).c_str()));
        ASSERT_TRUE(clients.back()->connected()) << i;
    }
    for (auto& client : clients) {
        client->send(
            "GET /getcontent?path=/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Connection: close\r\n\r\n");
    }
    int served = 0;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const auto kind = kindOf(clients[i]->receiveUntilClosed(60'000ms));
        EXPECT_TRUE(kind == "200" || kind == "503") << i << ": " << kind;
        served += kind == "200";
    }
    EXPECT_GE(served, 1);
}

// Uploads from a few addresses, more than the places: each is answered, none is cut half-way,
// and each one answered ok arrived whole.
TEST_F(HttpCrowdingTest, UploadsInACrowdAreAnsweredAndNeverCut) {
    ConnectionLimits limits;
    limits.maxConnections = 6;
    start(limits);
    const std::string content(256 * 1024, 'c');
    const int count = 24;
    std::vector<std::string> kinds(count);
    std::vector<std::thread> senders;
    for (int i = 0; i < count; ++i) {
        senders.emplace_back([&, i] {
            RawClient client(port(), from(1 + i % 4).c_str());
            const MultipartBody body(content);
            client.send(body.requestHead("/createfile?path=/up" + std::to_string(i) +
                                         ".bin&size=" + std::to_string(content.size())) +
                        body.head + body.content + body.tail);
            const auto answer = client.receiveUntil("}", 60'000ms);
            kinds[i] = kindOf(answer);
            if (kinds[i] == "200" && answer.find(ok()) == std::string::npos) {
                kinds[i] = "refused: " + answer.substr(answer.find("\r\n\r\n"));
            }
        });
    }
    for (auto& sender : senders) {
        sender.join();
    }
    int arrived = 0;
    for (int i = 0; i < count; ++i) {
        const fs::path file = root_ / ("up" + std::to_string(i) + ".bin");
        EXPECT_TRUE(kinds[i] == "200" || kinds[i] == "503") << i << ": " << kinds[i];
        EXPECT_EQ(fs::exists(file), kinds[i] == "200") << i;
        if (kinds[i] == "200") {
            ++arrived;
            EXPECT_EQ(fs::file_size(file), content.size()) << i;
        }
    }
    EXPECT_GE(arrived, 1);
    EXPECT_TRUE(waitUntil([this] { return fs::is_empty(temporary_); }));
}

// Long requests (held bodies) fill only their share: per address, and over all addresses, with
// places kept for short requests, which a new client gets at once.
TEST_F(HttpCrowdingTest, HeldBodiesLeavePlacesForShortRequests) {
    ConnectionLimits limits;
    limits.maxConnections = 12;
    limits.maxLongRequests = 6;
    limits.maxLongPerAddress = 2;
    limits.minimumRate = 0;  // the held bodies are held on purpose
    start(limits);
    const std::string content(100'000, 'h');
    std::vector<std::unique_ptr<RawClient>> holders;
    for (int i = 0; i < 10; ++i) {  // five addresses, two each... and more than the share
        holders.push_back(std::make_unique<RawClient>(port(), from(10 + i % 5).c_str()));
        const MultipartBody body(content);
        holders.back()->send(
            body.requestHead("/createfile?path=/held" + std::to_string(i) + ".bin&size=100000") +
            body.head + content.substr(0, 1000));
    }
    // The answers so far of each holder: the refused ones get 503 and are closed.
    std::vector<std::string> answers(holders.size());
    const auto refusedCount = [&] {
        int refused = 0;
        for (std::size_t i = 0; i < holders.size(); ++i) {
            answers[i] += holders[i]->receiveUntil("\r\n\r\n", 10ms);
            refused += kindOf(answers[i]) == "503";
        }
        return refused;
    };
    EXPECT_TRUE(waitUntil([&] { return refusedCount() >= 4; }));
    const int refused = refusedCount();
    EXPECT_EQ(refused, 4) << "six of ten held bodies fit the share";
    EXPECT_EQ(get("/getcontent?path=/", {}, 20'000ms).status, 200);
    RawClient another(port(), from(40).c_str());
    const MultipartBody body(content);
    another.send(body.requestHead("/createfile?path=/one-more.bin&size=100000") + body.head);
    EXPECT_EQ(kindOf(another.receiveUntilClosed(20'000ms)), "503");
}

// A body that crawls below the rate floor is given up, and its upload leaves nothing; one that
// keeps the pace arrives.
TEST_F(HttpCrowdingTest, ABodyBelowTheRateFloorIsGivenUp) {
    ConnectionLimits limits;
    limits.minimumRate = 10'000;
    limits.rateWindow = 1'000ms;
    start(limits);
    RawClient crawler(port());
    const MultipartBody body(std::string(50'000, 'r'));
    crawler.send(body.requestHead("/createfile?path=/crawl.bin&size=50000") + body.head);
    std::atomic<bool> going = true;
    std::thread trickle([&] {
        // A byte at a time, as fast as the socket takes one after another answer-free poll.
        for (int i = 0; going && i < 50'000; ++i) {
            if (!crawler.send("r")) {
                break;
            }
            std::this_thread::sleep_for(20ms);  // the client's pace, not a wait for the server
        }
    });
    const auto answer = crawler.receiveUntilClosed(60'000ms);
    going = false;
    trickle.join();
    EXPECT_TRUE(crawler.closedByServer());
    EXPECT_EQ(answer.find(ok()), std::string::npos) << answer;
    EXPECT_FALSE(fs::exists(root_ / "crawl.bin"));
    EXPECT_TRUE(waitUntil([this] { return fs::is_empty(temporary_); }));
    EXPECT_EQ(upload("/createfile?path=/quick.bin&size=200000", std::string(200'000, 'q')).body,
              ok());
}

// A download whose reader takes nothing is given up once a window has passed below the floor,
// and its place is free again.
TEST_F(HttpCrowdingTest, ADownloadWhoseReaderStallsIsGivenUp) {
    ConnectionLimits limits;
    limits.minimumRate = 1'000'000;
    limits.rateWindow = 1'000ms;
    start(limits);
    {
        std::ofstream big(root_ / "big.bin", std::ios::binary);
        const std::string block(1 << 20, 'd');
        for (int i = 0; i < 64; ++i) {
            big << block;
        }
    }
    RawClient reader(port());
    reader.send("GET /getfile?path=/big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(waitUntil([this] { return server_->connectionCount() == 1; }));
    EXPECT_TRUE(waitUntil([this] { return server_->connectionCount() == 0; }));
    EXPECT_EQ(get("/getcontent?path=/").status, 200);
}

}  // namespace
}  // namespace lorvane
