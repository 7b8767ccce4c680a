// `lorvane play` on sources that are not plain files: a named pipe fed by a writer, a pipe
// nobody writes to, an HLS playlist. Each plays as its content says, or says why not.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "support/test_media.h"
#include "support/wav_recording.h"

namespace lorvane {
namespace {

namespace fs = std::filesystem;

std::size_t countLines(const fs::path& path) {
    std::ifstream file(path);
    return static_cast<std::size_t>(
        std::count(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>(), '\n'));
}

std::string readText(const fs::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs the command on `source`, its pictures logged and its sound written; the exit status.
int play(const fs::path& folder, const std::string& source) {
    const std::string command = std::string(LORVANE_EXECUTABLE) + " play '" + source +
                                "' --home='" + (folder / "home").string() +
                                "' --video-out=null --audio-out='" + (folder / "out.wav").string() +
                                "' --sync-log='" + (folder / "sync.csv").string() + "' 2>'" +
                                (folder / "errors.txt").string() + "'";
    return WEXITSTATUS(std::system(command.c_str()));
}

// A writer that is there before the player, as a recorder piping into a FIFO is: the test holds
// a reading end of its own (never read) so that the writer's open does not wait, and the player
// finds the writer when it opens the pipe.
class PipeWriter {
  public:
    PipeWriter(const fs::path& pipe, const std::string& recording)
        : holder_(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
          writer_(::open(pipe.c_str(), O_WRONLY | O_CLOEXEC)) {
        std::signal(SIGPIPE, SIG_IGN);  // a player that stops reading must not end the test
        std::ifstream file(recording, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(file), {});
        thread_ = std::thread([this] {
            for (std::size_t done = 0; done < bytes_.size();) {
                const ssize_t written =
                    ::write(writer_, bytes_.data() + done, bytes_.size() - done);
                if (written <= 0) {
                    break;
                }
                done += static_cast<std::size_t>(written);
            }
            ::close(writer_);
        });
    }
    ~PipeWriter() {
        ::close(holder_);
        thread_.join();
    }
    bool opened() const { return holder_ >= 0 && writer_ >= 0; }

  private:
    const int holder_;
    const int writer_;
    std::string bytes_;
    std::thread thread_;
};

TEST(OddSourcesTest, APipeWithAWriterPlays) {
    const fs::path folder = test::scratchFolder("pipe");
    const fs::path pipe = folder / "camera.ts";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    {
        PipeWriter writer(pipe, test::mediaPath("two_keys.ts"));
        ASSERT_TRUE(writer.opened());
        EXPECT_EQ(play(folder, pipe.string()), 0) << readText(folder / "errors.txt");
    }
    // Six seconds at 25 pictures a second, and the sound with them.
    EXPECT_NEAR(static_cast<double>(countLines(folder / "sync.csv")), 150.0, 3.0);
    EXPECT_NEAR(test::readWav((folder / "out.wav").string()).seconds(), 6.0, 0.1);
}

TEST(OddSourcesTest, APipeWithoutAWriterFailsSayingWhy) {
    const fs::path folder = test::scratchFolder("silent-pipe");
    const fs::path pipe = folder / "nobody.mp4";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(play(folder, pipe.string()), 1);
    EXPECT_NE(readText(folder / "errors.txt").find("named pipe without a writer"),
              std::string::npos)
        << readText(folder / "errors.txt");
}

// A file that opens but holds nothing readable fails as a failure: reported, and the command
// exits 1 since nothing played.
TEST(OddSourcesTest, AFileWithNothingReadableFails) {
    const fs::path folder = test::scratchFolder("index-only");
    EXPECT_EQ(play(folder, test::mediaPath("index_only.mp4")), 1);
    EXPECT_NE(readText(folder / "errors.txt").find("Unable to load"), std::string::npos)
        << readText(folder / "errors.txt");
}

// An HLS playlist is a stream, not a list of files: its pictures are shown and its sound is
// written once, as long as the stream.
TEST(OddSourcesTest, HlsPlaysAsMedia) {
    const fs::path folder = test::scratchFolder("hls");
    EXPECT_EQ(play(folder, test::mediaPath("hls/done.m3u8")), 0) << readText(folder / "errors.txt");
    EXPECT_NEAR(static_cast<double>(countLines(folder / "sync.csv")), 200.0, 3.0);
    EXPECT_NEAR(test::readWav((folder / "out.wav").string()).seconds(), 8.0, 0.1);
}

}  // namespace
}  // namespace lorvane
