// The choice between the system player and our engine, on files made by the ffmpeg command line
// and read by GStreamer's discoverer.
#include "backends/backend_choice.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "backends/local_file_tracks.h"
#include "backends/playable_probe.h"
#include "generated_media.h"
#include "support/test_media.h"

namespace lorvane {
namespace {

using test::generatedMedia;

// Pieces of an ffmpeg command line that the tests join by plain concatenation, so each ends in a
// space. Inputs come before codec options, because ffmpeg applies an option to the next file named
// after it. With kPictures first and kSound second, the pictures are input 0 and the sound input
// 1, the order that the -map options of the M4vWithCover row count on.
const std::string kPictures = "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 ";
const std::string kSound = "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 ";
const std::string kH264 = "-c:v libx264 -preset ultrafast -pix_fmt yuv420p ";

// One row of the table, run through both parameterized tests. Rows that share a file name also
// share their arguments, so the name stands for one content.
struct Case {
    const char* name;
    const char* file;
    std::string arguments;
    // Reaches only chooseBackend; the comparison of header and probe doesn't look at it.
    bool hardwareAcceleration;
    // The expected choice. Where it is true, the header test also demands that the header alone
    // could be read.
    bool system;
    const char* reason;  // a part of the reason given
};

// GoogleTest finds this by argument-dependent lookup and names the file in failure messages;
// without it the struct would be dumped as raw bytes.
void PrintTo(const Case& entry, std::ostream* out) {
    *out << entry.file;
}

class BackendChoiceTest : public testing::TestWithParam<Case> {};

TEST_P(BackendChoiceTest, ChoosesAsTheRuleSays) {
    const Case& entry = GetParam();
    MediaFile file;
    file.filename = generatedMedia(entry.file, entry.arguments);
    file.mediaType = MediaTypeVideo;
    const BackendChoice choice = chooseBackend(file, entry.hardwareAcceleration);
    EXPECT_EQ(choice.system, entry.system) << choice.reason;
    // A substring is enough, so a row can pin just the part that matters, such as "E-AC-3". The
    // whole reason is printed on failure.
    EXPECT_NE(choice.reason.find(entry.reason), std::string::npos) << choice.reason;
}

// The header's reading of a file the system player takes decides alone, so it must say what the
// discoverer says of the same file: the same verdict, for the same reason.
TEST_P(BackendChoiceTest, TheHeaderSaysWhatTheProbeSays) {
    const Case& entry = GetParam();
    const std::string path = generatedMedia(entry.file, entry.arguments);
    const auto fromHeader = readLocalFileTracks(path);
    if (entry.system) {
        // Must come before the early return below: a system row whose header can't be read has to
        // fail here, not pass as left to the probe.
        ASSERT_TRUE(fromHeader);
    }
    if (!fromHeader) {
        // Left to the probe, whose reasons name the caps GStreamer sees.
        return;
    }
    // Both readings go through the same judgePlayable, so a difference can only come from the
    // tracks. They are compared with each other and not with entry.system, since the verdict knows
    // nothing of the setting: PreferenceOff expects the engine for the same MP4 that Mp4H264Aac
    // expects on the system player.
    const PlayableVerdict header = judgePlayable(*fromHeader);
    const PlayableVerdict probe = judgePlayable(probeAssetTracks(path));
    EXPECT_EQ(header.playable, probe.playable);
    EXPECT_EQ(header.reason, probe.reason);
}

// The lambda at the end turns each row's name into the test's suffix, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, BackendChoiceTest,
    testing::Values(
        Case{"Mp4H264Aac", "h264_aac.mp4", kPictures + kSound + kH264 + "-c:a aac -f mp4", true,
             true, "MP4 with H.264 video and AAC audio"},
        // AC-3 where GStreamer decodes it (gstreamer1.0-libav), as a DVD or broadcast rip has.
        Case{"Mp4WithAc3", "h264_ac3.mp4", kPictures + kSound + kH264 + "-c:a ac3 -f mp4", true,
             true, "MP4 with H.264 video and AC-3 audio"},
        Case{"Mp4WithEac3", "h264_eac3.mp4", kPictures + kSound + kH264 + "-c:a eac3 -f mp4", true,
             true, "E-AC-3"},
        Case{"Mp4WithDts", "h264_dts.mp4",
             kPictures + kSound + kH264 + "-strict -2 -c:a dca -f mp4", true, false,
             "audio/x-dts is not"},
        Case{"MovMpeg4Pcm", "mpeg4_pcm.mov",
             kPictures + kSound + "-c:v mpeg4 -c:a pcm_s16le -f mov", true, true,
             "MPEG-4 video and PCM audio"},
        Case{"Mp4Mpeg4Mp3", "mpeg4_mp3.mp4",
             kPictures + kSound + "-c:v mpeg4 -c:a libmp3lame -f mp4", true, true, "MP3"},
        // Phones' own recordings: typefind names these application/x-3gp.
        Case{"ThreeGpH264Aac", "h264_aac.3gp",
             kPictures + kSound + kH264 + "-c:a aac -ac 1 -ar 16000 -f 3gp", true, true,
             "3GP with H.264 video and AAC audio"},
        // 3GPP2 reads as QuickTime.
        Case{"ThreeG2Mpeg4Aac", "mpeg4_aac.3g2",
             kPictures + kSound + "-c:v mpeg4 -c:a aac -ac 1 -ar 16000 -f 3g2", true, true,
             "with MPEG-4 video and AAC audio"},
        Case{"M4vWithCover", "h264_aac_cover.m4v",
             kPictures + kSound +
                 "-f lavfi -i color=red:size=64x64:duration=0.04 -map 0 -map 1 -map 2 " + kH264 +
                 "-c:a aac -c:v:1 mjpeg -disposition:v:1 attached_pic -f mp4",
             true, true, "MP4 with H.264 video and AAC audio"},
        Case{"Mkv", "h264_aac.mkv", kPictures + kSound + kH264 + "-c:a aac -f matroska", true,
             false, "x-matroska"},
        Case{"AviMpeg4Mp3", "mpeg4_mp3.avi",
             kPictures + kSound + "-c:v mpeg4 -c:a libmp3lame -f avi", true, false, "x-msvideo"},
        Case{"Mp4Vp9", "vp9.mp4", kPictures + "-c:v libvpx-vp9 -deadline realtime -f mp4", true,
             false, "video/x-vp9"},
        Case{"PreferenceOff", "h264_aac.mp4", kPictures + kSound + kH264 + "-c:a aac -f mp4", false,
             false, "hardware acceleration is off"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(BackendChoice, LibraryItemsAreJudgedAsTheFileBehindThem) {
    const std::string mp4 =
        generatedMedia("h264_aac.mp4", kPictures + kSound + kH264 + "-c:a aac -f mp4");
    const std::string mkv =
        generatedMedia("h264_aac.mkv", kPictures + kSound + kH264 + "-c:a aac -f matroska");
    // Stands in for the library: keys ending in /1 lead to the MP4, those in /2 to the Matroska
    // file, and others to nothing. It captures both paths by reference, so it must not outlive
    // them.
    const LibraryKeyResolver resolver = [&](const std::string& key) -> std::optional<std::string> {
        if (key.ends_with("/1")) {
            return mp4;
        }
        if (key.ends_with("/2")) {
            return mkv;
        }
        return std::nullopt;
    };
    MediaFile file;
    file.mediaType = MediaTypeAudio;
    file.filename = "ipod-library://item/1";
    EXPECT_FALSE(chooseBackend(file, true, resolver).system) << "a song has the equalizer";
    // Same item and same file as before; only the media type changes, and with it the choice.
    file.mediaType = MediaTypeVideo;
    EXPECT_TRUE(chooseBackend(file, true, resolver).system);
    // Now the media type stays and the container changes, so the refusal comes from the file
    // behind the key.
    file.filename = "ipod-library://item/2";
    EXPECT_FALSE(chooseBackend(file, true, resolver).system);
}

// The same MP4 goes to the system player in the Mp4H264Aac row, where it is marked as video; here
// the media type alone turns the choice.
TEST(BackendChoice, SoundFilesStayOnTheEngine) {
    MediaFile file;
    file.filename = generatedMedia("h264_aac.mp4", kPictures + kSound + kH264 + "-c:a aac -f mp4");
    file.mediaType = MediaTypeAudio;
    EXPECT_FALSE(chooseBackend(file, true).system);
}

// Every caps name a 3GP file arrives under is the 3GP container.
TEST(PlayableProbe, EveryThreeGpCapsNameIsThreeGp) {
    // Seven names: the last two literals have no comma between them, so they join into
    // "video/quicktime, variant=(string)3g2".
    for (const char* caps : {"application/x-3gp, profile=(string)basic", "video/3gpp", "audio/3gpp",
                             "video/3gpp2", "audio/3gpp2", "video/quicktime, variant=(string)3gpp",
                             "video/quicktime, "
                             "variant=(string)3g2"}) {
        AssetTracks tracks;
        // The tracks are filled in by hand, with no file or discoverer, so they must be marked as
        // loaded to be judged on their contents.
        tracks.loaded = true;
        tracks.container = caps;
        tracks.video = {"video/x-h264, stream-format=(string)avc"};
        const PlayableVerdict verdict = judgePlayable(tracks);
        EXPECT_TRUE(verdict.playable) << caps << ": " << verdict.reason;
        // Compared whole: with no audio track the reason ends after the video, without the "and
        // AAC audio" of the ThreeGpH264Aac row.
        EXPECT_EQ(verdict.reason, "3GP with H.264 video") << caps;
    }
}

// A stream's row has no media type of its own: an HLS playlist is judged by what it holds.
TEST(BackendChoice, HlsIsChosenByItsContent) {
    MediaFile file;
    file.filename = test::mediaPath("hls/done.m3u8");
    // Marked as audio on purpose: an ordinary file with this type stays on the engine, a playlist
    // doesn't.
    file.mediaType = MediaTypeAudio;
    const BackendChoice choice = chooseBackend(file, true);
    EXPECT_TRUE(choice.system) << choice.reason;
    EXPECT_NE(choice.reason.find("HLS"), std::string::npos) << choice.reason;
    // The setting still outranks the content: with hardware acceleration off the same playlist
    // goes to the engine.
    EXPECT_FALSE(chooseBackend(file, false).system);
}

// A named pipe is never probed: the probe would take the data playback needs.
TEST(BackendChoice, APipeGoesToTheEngineUnread) {
    const auto pipe = test::scratchFolder("choice") / "live.mp4";
    // Nothing ever opens the writing end, so a blocking open for reading would hang the test here.
    // The .mp4 name gives no hint of a pipe; only the file's type does.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    MediaFile file;
    file.filename = pipe.string();
    file.mediaType = MediaTypeVideo;
    const BackendChoice choice = chooseBackend(file, true);
    EXPECT_FALSE(choice.system);
    // The reason tells this refusal from others, such as a probe that failed, which would leave
    // choice.system false as well.
    EXPECT_NE(choice.reason.find("read once"), std::string::npos) << choice.reason;
}

// A failed probe is reported through loaded, and its result can still be handed to judgePlayable,
// which answers not playable.
TEST(PlayableProbe, AFileThatIsNoMediaIsNotPlayable) {
    const auto tracks = probeAssetTracks("/nonexistent/file.mp4");
    EXPECT_FALSE(tracks.loaded);
    EXPECT_FALSE(judgePlayable(tracks).playable);
}

}  // namespace
}  // namespace lorvane
