/*
 * Checks how text becomes settings and times become text, with no player involved.
 * PlayOptions::parse turns an argument list into options, or returns nothing and fills the error
 * string; the tests read accepted values field by field and then go through arguments that must be
 * refused. Equalizer gains have their own parser, which takes a preset's name or ten numbers, and
 * --eq accepts the same two forms. The last test covers how seconds are rounded and split for
 * display.
 */
#include "app/play_options.h"

#include <gtest/gtest.h>

#include "app/time_text.h"
#include "player/equalizer_presets.h"

namespace lorvane {
namespace {

TEST(PlayOptionsTest, ReadsTheSourceAndOptions) {
    std::string error;
    // The source stands between two options on purpose: options may come before or after it.
    const auto options =
        PlayOptions::parse({"--audio-out=out.wav", "song.mp3", "--eq=Jazz"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->sources, (std::vector<std::string>{"song.mp3"}));
    EXPECT_EQ(options->audioOut, "out.wav");
    // A preset is stored as its ten gains, not as its name.
    EXPECT_EQ(*options->gains,
              (std::vector<float>{0, 0, 0, 3.6f, 3.6f, 3.6f, 0, 2.4f, 4.8f, 4.8f}));

    const auto video = PlayOptions::parse({"movie.mkv", "--video-out=null", "--start=0.25",
                                           "--sync-log=sync.csv", "--sub=0", "--secondary-sub=1"},
                                          error);
    ASSERT_TRUE(video) << error;
    // Subtitle numbers count from 0, so 0 is a real choice here.
    EXPECT_EQ(video->subtitle, 0);
    EXPECT_EQ(video->secondarySubtitle, 1);
    EXPECT_EQ(video->videoOut, "null");
    EXPECT_EQ(*video->start, 0.25);
    EXPECT_EQ(video->syncLog, "sync.csv");

    // With only a source given, this pins the defaults: sound to the device, the first item
    // current, and no gains or start position.
    const auto defaults = PlayOptions::parse({"http://host/stream"}, error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->audioOut, "device");
    EXPECT_FALSE(defaults->gains);
    EXPECT_TRUE(defaults->videoOut.empty());
    EXPECT_FALSE(defaults->start);
    EXPECT_FALSE(defaults->secondarySubtitle);
    EXPECT_FALSE(defaults->repeat);
    EXPECT_FALSE(defaults->shuffle);
    EXPECT_EQ(defaults->current, 0);

    // Sources are collected from between the options in the order given. Since --current counts
    // from 0, 2 means c.mp3, the last one allowed.
    const auto list = PlayOptions::parse({"a.mp3", "b.mp3", "--repeat=all", "--shuffle", "c.mp3",
                                          "--current=2", "--home=h", "--events=e.json"},
                                         error);
    ASSERT_TRUE(list) << error;
    EXPECT_EQ(list->sources, (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(list->repeat, 1);
    EXPECT_EQ(list->shuffle, true);
    EXPECT_EQ(list->current, 2);
    EXPECT_EQ(list->home, "h");
    EXPECT_EQ(list->events, "e.json");

    EXPECT_FALSE(defaults->deinterlace);
    // The play back ends receive these numbers, not the words, so the mapping has to stay the same
    // on both sides.
    for (const auto& [word, value] :
         {std::pair{"auto", 0}, std::pair{"yes", 1}, std::pair{"no", 2}}) {
        const auto deinterlace =
            PlayOptions::parse({"tv.ts", std::string("--deinterlace=") + word}, error);
        ASSERT_TRUE(deinterlace) << error;
        EXPECT_EQ(deinterlace->deinterlace, value) << word;
    }
    // Delays may be negative, and a volume of 150 is the highest accepted, as 151 is refused in
    // the next test. The loop is kept as a pair of start and end in seconds.
    const auto playback =
        PlayOptions::parse({"a.mkv", "--speed=1.5", "--volume=150", "--audio-delay=-0.25",
                            "--sub-delay=2", "--ab-loop=1.5,3"},
                           error);
    ASSERT_TRUE(playback) << error;
    EXPECT_EQ(playback->speed, 1.5);
    EXPECT_EQ(playback->volume, 150);
    EXPECT_EQ(playback->audioDelay, -0.25);
    EXPECT_EQ(playback->subtitleDelay, 2);
    EXPECT_EQ(playback->loop, (std::pair{1.5, 3.0}));
}

TEST(PlayOptionsTest, RefusesWhatMakesNoSense) {
    // Most entries lie just outside a rule: --current=1 with one source points past the list,
    // --start must lie within 0 to 1, and a loop needs exactly two times with the end after the
    // start. Empty values are refused too.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{},    {"a.mp3", "--current=1"},      {"a.mp3", "--repeat=twice"},
          {"a.mp3", "--home="},          {"a.mp3", "--volume=300"},     {"a.mp3", "--speed=8"},
          {"a.mp3", "--speed=0.1"},      {"a.mp3", "--speed=fast"},     {"a.mp3", "--volume=151"},
          {"a.mp3", "--audio-delay=61"}, {"a.mp3", "--sub-delay=soon"}, {"a.mp3", "--ab-loop=3,1"},
          {"a.mp3", "--ab-loop=1"},      {"a.mp3", "--ab-loop=1,2,3"},  {"a.mp3", "--audio-out="},
          {"a.mp3", "--eq=1,2,3"},       {"a.mp3", "--eq=Loud"},        {"a.mkv", "--video-out=tv"},
          {"a.mkv", "--start=1.5"},      {"a.mkv", "--start=-0.1"},     {"a.mkv", "--start=half"},
          {"a.mkv", "--sync-log="},      {"a.ts", "--deinterlace=maybe"},
          {"a.mkv", "--secondary-sub=top"}}) {
        // Declared afresh for each case, so a message left by an earlier refusal cannot satisfy
        // the check below.
        std::string error;
        EXPECT_FALSE(PlayOptions::parse(arguments, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(EqualizerGainsTest, PresetsAndNumbers) {
    EXPECT_EQ(*parseEqualizerGains("speech"),
              (std::vector<float>{-2.4f, 0, 2.4f, 1.2f, 0, 0, 0, 0, -2.4f, -6}));
    // Numbers are taken in band order, and exactly ten are required: the bad cases below include
    // two and eleven.
    EXPECT_EQ(*parseEqualizerGains("0,0,0,0,0,0,0,0,0,-3.5"),
              (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 0, -3.5f}));
    EXPECT_EQ(equalizerPresets().size(), 13u);
    // "nan" is listed because common number parsers accept it, yet it is no usable gain.
    for (const char* bad :
         {"", "1,2", "0,0,0,0,0,0,0,0,0,x", "0,0,0,0,0,0,0,0,0,0,0", "0,0,0,0,0,0,0,0,0,nan"}) {
        EXPECT_FALSE(parseEqualizerGains(bad)) << bad;
    }
}

TEST(TimeTextTest, SplitsAndCarries) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Seconds are rounded before they are split, so the carry runs through: 59.5 becomes 60 and
    // shows 1:00, not 0:60, and 3599.5 becomes 3600 and shows 1:00:00. Minutes get two digits only
    // once there are hours, as in 3725 = 3600 + 2 * 60 + 5. Negative and NaN times show as zero.
    for (const Case& c : {Case{0, "0:00"}, Case{59.4, "0:59"}, Case{59.5, "1:00"}, Case{61, "1:01"},
                          Case{3599.5, "1:00:00"}, Case{3725, "1:02:05"}, Case{-1, "0:00"},
                          Case{std::numeric_limits<double>::quiet_NaN(), "0:00"}}) {
        EXPECT_EQ(timeText(c.seconds), c.text) << c.seconds;
    }
}

}  // namespace
}  // namespace lorvane
