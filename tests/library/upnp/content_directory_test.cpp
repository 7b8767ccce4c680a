/*
 * Runs ContentDirectory against an HTTP server inside the test process, on the loopback interface.
 * The fixture starts a Poco server whose Factory makes a Handler for each request; the Handler
 * passes the SOAPACTION header and the body to the one shared FakeContentDirectory, which records
 * the request and builds the answer. A test sets the fake's fields first, browses, and then
 * compares both the objects it got and the requests that were recorded. The last test needs no
 * fake: it feeds fetchURL an unending body from a raw socket.
 */
#include <atomic>
#include <csignal>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>

#include "library/upnp/content_directory.h"
#include "upnp/fixtures.h"

namespace lorvane {
namespace {

// The DIDL-Lite markup travels as text inside the Result element, so its markup characters have to
// be escaped. Each input character is looked at once, so the ampersands written here are not
// escaped again.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        // The std::string in the last branch gives the whole chain that type; the literals alone
        // are arrays of different lengths.
        out += c == '<'   ? "&lt;"
               : c == '>' ? "&gt;"
               : c == '&' ? "&amp;"
               : c == '"' ? "&quot;"
                          : std::string(1, c);
    }
    return out;
}

// A ContentDirectory of `total` items that gives at most `cap` per answer whatever is asked,
// and, when told to, cannot sort.
struct FakeContentDirectory {
    struct Request {
        std::string soapAction;
        unsigned startingIndex = 0;
        unsigned requestedCount = 0;
        std::string sortCriteria;
        std::string objectID;
    };

    unsigned total = 0;
    unsigned cap = 1000;
    bool sortUnsupported = false;
    int faultCode = 0;           // answer every request with this fault
    bool lieAboutTotal = false;  // TotalMatches above what there is

    // Guards the appends to requests, since Poco runs the handlers on its own threads.
    std::mutex lock;
    // In order of arrival, with refused requests included, because recording comes before the
    // answer is chosen.
    std::vector<Request> requests;

    // Text of the first element with this name, provided it has no attributes and no child
    // elements. An absent element and an empty one both give an empty string. The name goes into
    // the pattern as it is, so it must hold no regex characters.
    static std::string field(const std::string& body, const std::string& name) {
        std::smatch match;
        std::regex pattern("<" + name + ">([^<]*)</" + name + ">");
        return std::regex_search(body, match, pattern) ? match[1].str() : std::string();
    }

    // Gives the HTTP status and the body to send. The body must carry a number in both
    // StartingIndex and RequestedCount, as std::stoul throws on empty text.
    std::pair<int, std::string> answer(const std::string& soapAction, const std::string& body) {
        Request request{soapAction, static_cast<unsigned>(std::stoul(field(body, "StartingIndex"))),
                        static_cast<unsigned>(std::stoul(field(body, "RequestedCount"))),
                        field(body, "SortCriteria"), field(body, "ObjectID")};
        {
            std::lock_guard guard(lock);
            requests.push_back(request);
        }
        if (faultCode) {
            // The 709 fixture serves as a template whose first "709" is overwritten with the
            // wanted code. It must contain that text: otherwise find gives npos and replace
            // throws.
            std::string fault = test::upnpFixture("soap_fault_709.xml");
            fault.replace(fault.find("709"), 3, std::to_string(faultCode));
            return {500, fault};
        }
        // Only a request that names a sort order is refused, so the same request with empty
        // SortCriteria gets a real answer.
        if (sortUnsupported && !request.sortCriteria.empty()) {
            return {500, test::upnpFixture("soap_fault_709.xml")};
        }
        // A count of 0 asks for as much as the server will give, which here is cap. With a cap of
        // 3, asking for 0 gives 3 and asking for 2 gives 2.
        unsigned count = request.requestedCount == 0 ? cap : std::min(cap, request.requestedCount);
        // The last page is cut at the total: 10 items, start 9 and count 3 end at 10, which leaves
        // one item.
        const unsigned end = std::min(total, request.startingIndex + count);
        std::string didl =
            "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">";
        // A start at or past the end runs no iteration, which gives a well-formed but empty list.
        for (unsigned i = request.startingIndex; i < end; ++i) {
            // The resource address has no host, so the client has to resolve it against the
            // server's address.
            didl += "<item id=\"i" + std::to_string(i) + "\"><dc:title>Track " + std::to_string(i) +
                    "</dc:title><res protocolInfo=\"http-get:*:audio/mpeg:*\">/media/" +
                    std::to_string(i) + ".mp3</res></item>";
        }
        didl += "</DIDL-Lite>";
        // The subtraction is unsigned and would wrap to a huge number for a start beyond the end,
        // hence the test first.
        const unsigned returned = end > request.startingIndex ? end - request.startingIndex : 0;
        std::ostringstream envelope;
        // NumberReturned is the true count of items in this answer; only TotalMatches can be
        // overstated, by 5.
        envelope << "<?xml version=\"1.0\"?><s:Envelope "
                    "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                    "<u:BrowseResponse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">"
                 << "<Result>" << escape(didl) << "</Result><NumberReturned>" << returned
                 << "</NumberReturned><TotalMatches>" << (lieAboutTotal ? total + 5 : total)
                 << "</TotalMatches></u:BrowseResponse></s:Body></s:Envelope>";
        return {200, envelope.str()};
    }
};

// Holds only a reference to the fake, which therefore has to outlive the server.
class Handler : public Poco::Net::HTTPRequestHandler {
  public:
    explicit Handler(FakeContentDirectory& directory) : directory_(directory) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override {
        std::ostringstream body;
        Poco::StreamCopier::copyStream(request.stream(), body);
        // Anything but a POST to /ctl gets a 404 and never reaches the fake, so it leaves no
        // recorded request.
        if (request.getURI() != "/ctl" || request.getMethod() != "POST") {
            response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
            response.send() << "not here";
            return;
        }
        auto [status, text] = directory_.answer(request.get("SOAPACTION", ""), body.str());
        response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(status));
        response.setContentType("text/xml; charset=\"utf-8\"");
        // The length has to be set before send(), which writes out the headers.
        response.setContentLength(static_cast<std::streamsize>(text.size()));
        response.send() << text;
    }

  private:
    FakeContentDirectory& directory_;
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory {
  public:
    explicit Factory(FakeContentDirectory& directory) : directory_(directory) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(
        const Poco::Net::HTTPServerRequest&) override {
        // Poco deletes the handler once the request is done.
        return new Handler(directory_);
    }

  private:
    FakeContentDirectory& directory_;
};

class ContentDirectoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Port 0 lets the system pick a free port, which is read back because every URL in the
        // tests needs it.
        Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
        port_ = socket.address().port();
        // The server takes over the factory and the parameters, so neither is deleted here.
        server_ = std::make_unique<Poco::Net::HTTPServer>(new Factory(directory_), socket,
                                                          new Poco::Net::HTTPServerParams);
        server_->start();
    }
    void TearDown() override { server_->stopAll(true); }

    // Filled in by hand, without fetching a description. The default path reaches the fake; any
    // other path ends in the Handler's 404.
    MediaServer mediaServer(const std::string& path = "/ctl") const {
        MediaServer server;
        server.descriptionURL = "http://127.0.0.1:" + std::to_string(port_) + "/desc.xml";
        server.contentDirectoryServiceType = "urn:schemas-upnp-org:service:ContentDirectory:1";
        server.contentDirectoryControlURL = "http://127.0.0.1:" + std::to_string(port_) + path;
        return server;
    }

    // Declared before server_ so that it is destroyed after it; the factory and the handlers refer
    // to it.
    FakeContentDirectory directory_;
    unsigned short port_ = 0;
    std::unique_ptr<Poco::Net::HTTPServer> server_;
};

// With page size 0 the server decides and gives 3 at a time, so the client must advance by what
// arrived: 0, 3, 6, 9. With page size 2 the cap does not bite and the starts are 0, 2, 4, 6, 8.
TEST_F(ContentDirectoryTest, PagesUntilTheTotalHasArrived) {
    directory_.total = 10;
    directory_.cap = 3;
    const struct {
        unsigned pageSize;
        std::vector<unsigned> starts;
        unsigned requested;
    } cases[] = {{0, {0, 3, 6, 9}, 0}, {2, {0, 2, 4, 6, 8}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageSize);
        // Both cases share the fake, so the first one's requests must not count for the second.
        directory_.requests.clear();
        const auto objects = ContentDirectory(mediaServer()).browseDirectChildren("0", c.pageSize);
        ASSERT_TRUE(objects);
        ASSERT_EQ(objects->size(), 10u);
        for (unsigned i = 0; i < 10; ++i) {
            EXPECT_EQ((*objects)[i].title, "Track " + std::to_string(i));
            EXPECT_EQ((*objects)[i].resourceURI, "http://127.0.0.1:" + std::to_string(port_) +
                                                     "/media/" + std::to_string(i) + ".mp3");
        }
        std::vector<unsigned> starts;
        for (const auto& request : directory_.requests) {
            starts.push_back(request.startingIndex);
            EXPECT_EQ(request.requestedCount, c.requested);
            EXPECT_EQ(request.sortCriteria, "+dc:title");
            EXPECT_EQ(request.objectID, "0");
            EXPECT_EQ(request.soapAction,
                      "\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"");
        }
        EXPECT_EQ(starts, c.starts);
    }
}

TEST_F(ContentDirectoryTest, UnsupportedSortIsAskedAgainUnsorted) {
    directory_.total = 4;
    directory_.cap = 3;
    directory_.sortUnsupported = true;
    const auto objects = ContentDirectory(mediaServer()).browseDirectChildren("64$1");
    ASSERT_TRUE(objects);
    EXPECT_EQ(objects->size(), 4u);
    std::vector<std::string> sorts;
    for (const auto& request : directory_.requests) {
        sorts.push_back(request.sortCriteria);
        EXPECT_EQ(request.objectID, "64$1");
    }
    // The sorted request is refused, then the unsorted ones start at 0 (three items) and 3 (one
    // item). The sort order stays dropped for the second page instead of being tried again.
    EXPECT_EQ(sorts, (std::vector<std::string>{"+dc:title", "", ""}));
}

TEST_F(ContentDirectoryTest, FailuresGiveNothingAndListsStayEmpty) {
    directory_.total = 3;
    directory_.faultCode = 701;  // no such object: asking again would not help
    EXPECT_FALSE(ContentDirectory(mediaServer()).browseDirectChildren("nope"));
    // One request only: unlike 709, this fault brings no second attempt.
    EXPECT_EQ(directory_.requests.size(), 1u);
    EXPECT_TRUE(ContentDirectory(mediaServer()).children("nope").empty());

    directory_.faultCode = 0;
    EXPECT_FALSE(ContentDirectory(mediaServer("/missing")).browseDirectChildren("0"));

    MediaServer refused = mediaServer();
    // Binding a socket yields a port number, and closing it again leaves nobody listening there,
    // so the connection is refused.
    Poco::Net::ServerSocket closed(Poco::Net::SocketAddress("127.0.0.1", 0));
    refused.contentDirectoryControlURL =
        "http://127.0.0.1:" + std::to_string(closed.address().port()) + "/ctl";
    closed.close();
    EXPECT_FALSE(ContentDirectory(refused, 5).browseDirectChildren("0"));
}

TEST_F(ContentDirectoryTest, AnEmptyPageEndsPagingWhateverTheTotalClaims) {
    directory_.total = 5;
    directory_.cap = 2;
    // The answers claim 10 matches while 5 items exist, so waiting for the claimed total alone
    // would never end.
    directory_.lieAboutTotal = true;
    const auto objects = ContentDirectory(mediaServer()).browseDirectChildren("0");
    ASSERT_TRUE(objects);
    EXPECT_EQ(objects->size(), 5u);
    EXPECT_EQ(directory_.requests.size(), 4u);  // 2 + 2 + 1, then an empty page
}

// An answer that never ends is given up once it passes 64 MB, while it is read: the server
// sends little more than that (plus what the socket buffers hold) before the client goes.
TEST(ContentDirectoryLimit, AnEndlessAnswerIsCutOffWhileItIsRead) {
    std::signal(SIGPIPE, SIG_IGN);  // the client hanging up must fail the send, not the test
    Poco::Net::ServerSocket listener(Poco::Net::SocketAddress("127.0.0.1", 0));
    constexpr std::size_t kGiveUp = 512u << 20;  // the server stops here if nobody hangs up
    std::atomic<std::size_t> sent = 0;
    std::thread server([&] {
        Poco::Net::StreamSocket client = listener.acceptConnection();
        char request[4096];
        client.receiveBytes(request, sizeof request);
        // Without a Content-Length the body lasts until the connection closes, so the client
        // cannot refuse it from the headers and has to count as it reads.
        const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        client.sendBytes(head.data(), static_cast<int>(head.size()));
        const std::string block(1 << 20, 'x');
        try {
            while (sent < kGiveUp) {
                // sendBytes may take less than a whole block, so its return value is what gets
                // added.
                sent += static_cast<std::size_t>(
                    client.sendBytes(block.data(), static_cast<int>(block.size())));
            }
        } catch (const Poco::Exception&) {
            // The client hung up.
        }
        client.close();
    });
    const auto body =
        fetchURL("http://127.0.0.1:" + std::to_string(listener.address().port()) + "/desc.xml", 60);
    // Joined before the checks, so that sent has its final value.
    server.join();
    EXPECT_FALSE(body);
    // 128 MB is twice the client's limit, which leaves room for the socket buffers yet stays far
    // below the 512 MB of an answer read to its end.
    EXPECT_LT(sent.load(), 128u << 20) << "the whole answer was read before it was refused";
}

}  // namespace
}  // namespace lorvane
