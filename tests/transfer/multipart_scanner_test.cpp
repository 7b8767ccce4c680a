// The multipart scanner on whole bodies, on bodies split at every offset and on bodies larger
// than its block.
#include "transfer/multipart_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lorvane {
namespace {

struct Part {
    std::string head, data;
    bool operator==(const Part&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Part& part) {
    return out << "{head: \"" << part.head << "\", data: \"" << part.data << "\"}";
}

// What a scanner made of a body fed in the given pieces.
struct Scanned {
    std::vector<Part> parts;
    bool finished = false, failed = false;
};

Scanned scan(const std::string& boundary, const std::vector<std::string>& pieces) {
    Scanned result;
    MultipartScanner scanner(
        boundary,
        [&](std::string_view head) {
            result.parts.push_back({std::string(head), ""});
        },
        [&](const char* data, std::size_t size) { result.parts.back().data.append(data, size); });
    for (const auto& piece : pieces) {
        scanner.feed(piece);
    }
    result.finished = scanner.finished();
    result.failed = scanner.failed();
    return result;
}

const std::string kFile = "Content-Disposition: form-data; name=\"file\"; filename=\"a.bin\"\r\n";

// The parts found match the expected ones; of a body that never finished, only what was settled
// came out (its last bytes may begin a delimiter that never arrived).
testing::AssertionResult partsMatch(const Scanned& result, const std::vector<Part>& expected) {
    bool match = result.parts.size() == expected.size();
    for (std::size_t i = 0; match && i < expected.size(); ++i) {
        const auto& [head, data] = result.parts[i];
        match = head == expected[i].head &&
                (result.finished ? data == expected[i].data : expected[i].data.starts_with(data));
    }
    if (match) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << testing::PrintToString(result.parts);
}

struct Case {
    const char* what;
    std::string body;
    std::vector<Part> parts;
    bool finished;
    bool failed = false;
};

std::vector<Case> cases() {
    return {
        {"one file part",
         "--XyZ\r\n" + kFile + "\r\nhello\r\n--XyZ--\r\n",
         {{kFile, "hello"}},
         true},
        {"preamble and epilogue ignored",
         "preamble\r\n--XyZ\r\n" + kFile + "\r\nhello\r\n--XyZ--\r\nepilogue --XyZ\r\n",
         {{kFile, "hello"}},
         true},
        {"a field, then the file",
         "--XyZ\r\nContent-Disposition: form-data; name=\"path\"\r\n\r\n/a\r\n--XyZ\r\n" + kFile +
             "\r\nbody\r\n--XyZ--",
         {{"Content-Disposition: form-data; name=\"path\"\r\n", "/a"}, {kFile, "body"}},
         true},
        {"a part without head lines", "--XyZ\r\n\r\nbare\r\n--XyZ--\r\n", {{"", "bare"}}, true},
        {"empty data", "--XyZ\r\n" + kFile + "\r\n\r\n--XyZ--\r\n", {{kFile, ""}}, true},
        {"line breaks at both edges of the data",
         "--XyZ\r\n" + kFile + "\r\n\r\nmiddle\r\n\r\n--XyZ--\r\n",
         {{kFile, "\r\nmiddle\r\n"}},
         true},
        {"data that is only line breaks",
         "--XyZ\r\n" + kFile + "\r\n\r\n\r\n\r\n--XyZ--",
         {{kFile, "\r\n\r\n"}},
         true},
        {"boundary-like lines inside the data",
         "--XyZ\r\n" + kFile +
             "\r\n--XyZ at a line start\n--XyZ after LF\r\n--XY\r\n-XyZ\r\r\n--Xy\r\n--XyZ--\r\n",
         {{kFile, "--XyZ at a line start\n--XyZ after LF\r\n--XY\r\n-XyZ\r\r\n--Xy"}},
         true},
        {"blanks after a delimiter",
         "--XyZ \t\r\n" + kFile + "\r\nx\r\n--XyZ--",
         {{kFile, "x"}},
         true},
        {"no final delimiter", "--XyZ\r\n" + kFile + "\r\nhello\r\n", {{kFile, "hello"}}, false},
        {"final delimiter cut short",
         "--XyZ\r\n" + kFile + "\r\nhello\r\n--XyZ-",
         {{kFile, "hello"}},
         false},
        {"no delimiter at all", "just some bytes", {}, false},
        {"garbage after a delimiter",
         "--XyZ\r\n" + kFile + "\r\nab\r\n--XyZjunk\r\n",
         {{kFile, "ab"}},
         false,
         true},
        {"head that never ends", "--XyZ\r\n" + std::string(20'000, 'h'), {}, false, true},
    };
}

TEST(MultipartScannerTest, WholeBodies) {
    for (const auto& c : cases()) {
        const auto result = scan("XyZ", {c.body});
        EXPECT_TRUE(partsMatch(result, c.parts)) << c.what;
        EXPECT_EQ(result.finished, c.finished) << c.what;
        EXPECT_EQ(result.failed, c.failed) << c.what;
    }
}

// The same parts whichever way the body arrives: in two pieces split at every offset, and one
// byte at a time.
TEST(MultipartScannerTest, BodiesSplitAnywhere) {
    for (const auto& c : cases()) {
        if (c.body.size() > 1000) {
            continue;
        }
        for (std::size_t split = 0; split <= c.body.size(); ++split) {
            const auto result = scan("XyZ", {c.body.substr(0, split), c.body.substr(split)});
            ASSERT_TRUE(partsMatch(result, c.parts)) << c.what << ", split at " << split;
            ASSERT_EQ(result.finished, c.finished) << c.what << ", split at " << split;
        }
        std::vector<std::string> bytes;
        for (const char byte : c.body) {
            bytes.emplace_back(1, byte);
        }
        const auto result = scan("XyZ", bytes);
        EXPECT_TRUE(partsMatch(result, c.parts)) << c.what << ", byte by byte";
        EXPECT_EQ(result.finished, c.finished) << c.what << ", byte by byte";
    }
}

// Data several blocks long, with near-delimiters everywhere, read straight into the scanner's
// space in uneven counts so that the delimiter straddles reads at many offsets.
TEST(MultipartScannerTest, DataLongerThanABlock) {
    const std::string boundary = "----WebKitFormBoundary7MA4YWxkTrZu0gW";
    std::string data;
    for (int i = 0; data.size() < 3 * MultipartScanner::kBlockSize; ++i) {
        data +=
            "\r\n--" + boundary.substr(0, i % boundary.size()) + static_cast<char>('a' + i % 26);
    }
    const std::string body =
        "--" + boundary + "\r\n" + kFile + "\r\n" + data + "\r\n--" + boundary + "--\r\n";
    for (const std::size_t step : {std::size_t{1} << 20, std::size_t{65'537}, std::size_t{4099}}) {
        std::string received;
        std::size_t parts = 0;
        MultipartScanner scanner(
            boundary, [&](std::string_view) { ++parts; },
            [&](const char* bytes, std::size_t size) { received.append(bytes, size); });
        for (std::size_t at = 0; at < body.size();) {
            const std::size_t count = std::min({step, scanner.spaceSize(), body.size() - at});
            ASSERT_GE(scanner.spaceSize(), MultipartScanner::kBlockSize);
            body.copy(scanner.space(), count, at);
            scanner.scan(count);
            at += count;
        }
        EXPECT_TRUE(scanner.finished()) << step;
        EXPECT_EQ(parts, 1u) << step;
        EXPECT_TRUE(received == data) << step << ": " << received.size() << " bytes";
    }
}

}  // namespace
}  // namespace lorvane
