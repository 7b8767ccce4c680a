// The file-manager server in this process on a free port, spoken to by a real HTTP client.
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/StringPartSource.h>
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>

#include "support/test_media.h"
#include "transfer/http_file_manager_server.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

struct Answer {
    int status;
    std::string body;
    Poco::Net::HTTPResponse response;
};

class HttpServerTest : public testing::Test {
  protected:
    void SetUp() override {
        base_ = test::scratchFolder("server");
        root_ = base_ / "Documents";
        temporary_ = base_ / "tmp";
        resources_ = base_ / "resources";
        for (const auto& folder : {root_, temporary_, resources_}) {
            fs::create_directories(folder);
        }
        std::ofstream(resources_ / "index.html") << "<html>page</html>";
        ServerContext context;
        context.root = root_.string();
        context.temporaryDirectory = temporary_.string();
        context.resourceDirectory = resources_.string();
        context.onDeleted = [this](const std::string& path) { record("deleted " + path); };
        context.onUploaded = [this](const std::string& path) { record("uploaded " + path); };
        context.onMoved = [this](const std::string& from, const std::string& to) {
            record("moved " + from + " " + to);
        };
        server_ = std::make_unique<HTTPFileManagerServer>(context);
    }
    void record(const std::string& event) {
        std::lock_guard guard(lock_);
        events_.push_back(event);
    }
    std::vector<std::string> events() {
        std::lock_guard guard(lock_);
        return events_;
    }
    Answer get(const std::string& target) {
        Poco::Net::HTTPClientSession session("127.0.0.1", server_->port());
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, target,
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        session.sendRequest(request);
        Answer answer;
        std::istream& body = session.receiveResponse(answer.response);
        Poco::StreamCopier::copyToString(body, answer.body);
        answer.status = answer.response.getStatus();
        return answer;
    }
    Answer upload(const std::string& target, const std::string& content) {
        Poco::Net::HTTPClientSession session("127.0.0.1", server_->port());
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, target,
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        Poco::Net::HTMLForm form(Poco::Net::HTMLForm::ENCODING_MULTIPART);
        form.addPart("file", new Poco::Net::StringPartSource(content, "application/octet-stream",
                                                             "upload.bin"));
        form.prepareSubmit(request);
        form.write(session.sendRequest(request));
        Answer answer;
        std::istream& body = session.receiveResponse(answer.response);
        Poco::StreamCopier::copyToString(body, answer.body);
        answer.status = answer.response.getStatus();
        return answer;
    }
    static std::string ok() { return "{\"result\":true,\"message\": null,\"data\":null}"; }
    static std::string refused(const std::string& message) {
        return "{\"result\":false,\"message\":\"" + message + "\",\"data\":null}";
    }

    fs::path base_, root_, temporary_, resources_;
    std::mutex lock_;
    std::vector<std::string> events_;
    std::unique_ptr<HTTPFileManagerServer> server_;
};

TEST_F(HttpServerTest, RootRedirectsToThePage) {
    const auto answer = get("/");
    EXPECT_EQ(answer.status, 301);
    EXPECT_EQ(answer.response.get("Location"), "index.html");
    EXPECT_EQ(get("/index.html").body, "<html>page</html>");
    EXPECT_EQ(get("/missing.css").status, 404);
    EXPECT_EQ(get("/index.html?x=1").status, 404);  // a query finds no resource
    EXPECT_EQ(get("/../resources/index.html").status, 404);
}

TEST_F(HttpServerTest, Listings) {
    EXPECT_EQ(get("/getcontent?path=/").body, "{\"result\":true,\"message\": null,\"data\":[]}");
    fs::create_directories(root_ / "Music" / "Live");
    std::ofstream(root_ / "Music" / "a.mp3") << std::string(1000, 'a');
    std::ofstream(root_ / "Music" / "archive.tar.gz") << "gz";
    std::ofstream(root_ / "Music" / "README") << "read me";
    std::map<std::string, std::string> entries = {
        {"a.mp3", "{\"name\":\"a\",\"ext\":\"mp3\",\"size\":\"1000\"}"},
        {"Live", "{\"name\":\"Live\",\"ext\":\"dir\",\"size\":\"\"}"},
        {"archive.tar.gz", "{\"name\":\"archive.tar\",\"ext\":\"gz\",\"size\":\"2\"}"},
        {"README", "{\"name\":\"README\",\"ext\":\"\",\"size\":\"7\"}"}};
    std::string expected = "[";
    for (const auto& entry : fs::directory_iterator(root_ / "Music")) {
        expected += (expected.size() > 1 ? "," : "") + entries[entry.path().filename().string()];
    }
    EXPECT_EQ(get("/getcontent?path=/Music").body,
              "{\"result\":true,\"message\": null,\"data\":" + expected + "]}");
    EXPECT_EQ(get("/getcontent").body, refused("Bad request parameters"));
    EXPECT_EQ(get("/getcontent?path=/nothing").body, refused("File/Directory not found"));
    EXPECT_EQ(get("/getcontent?path=/Music/a.mp3").body, refused("File/Directory not found"));
}

TEST_F(HttpServerTest, NamesThatNeedEscapingStillGiveValidJson) {
    std::ofstream(root_ / "say \"hi\" \\ now.txt") << "x";
    EXPECT_EQ(get("/getcontent?path=/").body,
              "{\"result\":true,\"message\": null,\"data\":[{\"name\":\"say \\\"hi\\\" \\\\ "
              "now\",\"ext\":\"txt\",\"size\":\"1\"}]}");
}

TEST_F(HttpServerTest, CreateFolders) {
    EXPECT_EQ(get("/createdir?path=/Movies").body, ok());
    EXPECT_TRUE(fs::is_directory(root_ / "Movies"));
    EXPECT_EQ(get("/createdirX?path=/Other").body, ok());  // routed by prefix
    EXPECT_TRUE(fs::is_directory(root_ / "Other"));
    EXPECT_EQ(get("/createdir?path=/Movies").body, refused("File/Directory already exists"));
    EXPECT_EQ(get("/createdir?path=/No/Parent").body, refused("File/Directory create error"));
    EXPECT_EQ(get("/createdir").body, refused("Bad request parameters"));
    EXPECT_EQ(events(), (std::vector<std::string>{"uploaded " + root_.string() + "//Movies",
                                                  "uploaded " + root_.string() + "//Other"}));
}

TEST_F(HttpServerTest, PathsOutsideTheRootAreRefusedAndTouchNothing) {
    std::ofstream(base_ / "outside.txt") << "keep me";
    for (const char* target : {"/delete?path=/../outside.txt", "/delete?path=%2e%2e/outside.txt",
                               "/delete?path=/%2E%2E/outside.txt", "/getfile?path=../outside.txt",
                               "/createdir?path=/a/../../escape", "/delete?path=/x%00.txt",
                               "/rename?path=/../outside.txt&newpath=/in.txt"}) {
        EXPECT_EQ(get(target).body, refused("Invalid path")) << target;
    }
    EXPECT_TRUE(fs::exists(base_ / "outside.txt"));
    EXPECT_FALSE(fs::exists(base_ / "escape"));
    // An absolute path is taken inside the root.
    EXPECT_EQ(get("/fileexists?path=" + (base_ / "outside.txt").string()).body,
              refused("File/Directory not found"));
}

TEST_F(HttpServerTest, UploadsAndTheirFailures) {
    EXPECT_EQ(upload("/createfile?path=/x.avi&size=100", std::string(99, 'x')).body,
              "{\"result\":false,\"message\": null,\"data\":null}");
    EXPECT_FALSE(fs::exists(root_ / "x.avi"));
    EXPECT_TRUE(fs::is_empty(temporary_));

    EXPECT_EQ(upload("/createfile?path=/x.avi&size=100", std::string(100, 'x')).body, ok());
    EXPECT_EQ(fs::file_size(root_ / "x.avi"), 100u);
    EXPECT_TRUE(fs::is_empty(temporary_));
    EXPECT_EQ(events(), (std::vector<std::string>{"uploaded " + root_.string() + "//x.avi"}));

    EXPECT_EQ(upload("/createfile?path=/x.avi&size=100", std::string(100, 'y')).body,
              refused("File/Directory already exists"));
    for (const char* size : {"", "&size=0", "&size=abc"}) {
        EXPECT_EQ(upload(std::string("/createfile?path=/y.avi") + size, "y").body,
                  refused("Bad request parameters"))
            << size;
    }
}

TEST_F(HttpServerTest, SeveralUploadsAtOnce) {
    std::vector<std::thread> clients;
    for (int i = 0; i < 6; ++i) {
        clients.emplace_back([this, i] {
            const std::string content(200'000 + i, static_cast<char>('a' + i));
            EXPECT_EQ(upload("/createfile?path=/f" + std::to_string(i) +
                                 ".bin&size=" + std::to_string(content.size()),
                             content)
                          .body,
                      ok());
        });
    }
    for (auto& client : clients) {
        client.join();
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(fs::file_size(root_ / ("f" + std::to_string(i) + ".bin")), 200'000u + i);
    }
}

TEST_F(HttpServerTest, RenameDeleteAndDownload) {
    fs::create_directories(root_ / "Movies" / "Old");
    std::ofstream(root_ / "Movies" / "Old" / "clip.avi") << "clip";
    std::ofstream(root_ / "a.avi") << "movie bytes";
    EXPECT_EQ(get("/rename?path=/a.avi&newpath=/Movies/a.avi").body, ok());
    EXPECT_TRUE(fs::exists(root_ / "Movies" / "a.avi"));
    EXPECT_EQ(get("/rename?path=/a.avi&newpath=/b.avi").body, refused("File/Directory not found"));
    EXPECT_EQ(get("/rename?path=/Movies/a.avi").body, refused("Bad request parameters"));
    EXPECT_EQ(get("/rename?path=/Movies/a.avi&newpath=/Movies/Old").body,
              refused("File/Directory already exists"));

    const auto download = get("/getfile?path=/Movies/a.avi");
    EXPECT_EQ(download.body, "movie bytes");
    EXPECT_EQ(download.response.get("Content-Disposition"),
              "attachment; filename=\"a.avi\"; filename*=UTF-8''a.avi");
    EXPECT_EQ(get("/getfile?path=/Movies").body, refused("File/Directory not found"));

    EXPECT_EQ(get("/fileexists?path=/Movies/Old/clip.avi").body, ok());
    EXPECT_EQ(get("/delete?path=/Movies").body, ok());
    EXPECT_FALSE(fs::exists(root_ / "Movies"));
    EXPECT_EQ(get("/delete?path=/Movies").body, refused("File/Directory not found"));
    EXPECT_EQ(events(), (std::vector<std::string>{"moved " + root_.string() + "//a.avi " +
                                                      root_.string() + "//Movies/a.avi",
                                                  "deleted " + root_.string() + "//Movies"}));
}

TEST_F(HttpServerTest, DownloadsKeepAwkwardNames) {
    std::ofstream(root_ / "a b;c,ü.txt") << "x";
    const auto download = get("/getfile?path=/a%20b;c,%C3%BC.txt");
    EXPECT_EQ(download.body, "x");
    EXPECT_EQ(download.response.get("Content-Disposition"),
              "attachment; filename=\"a b;c,__.txt\"; filename*=UTF-8''a%20b%3Bc%2C%C3%BC.txt");
}

}  // namespace
}  // namespace lorvane
