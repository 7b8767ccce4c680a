#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_media.h"

namespace lorvane::test {

// A clip made once by the ffmpeg command line into the build tree's media folder, for the
// system player's tests: `arguments` come before the output name.
inline std::string generatedMedia(const std::string& name, const std::string& arguments) {
    const std::filesystem::path folder = std::filesystem::path(mediaPath("system-player"));
    std::filesystem::create_directories(folder);
    const auto path = folder / name;
    if (!std::filesystem::exists(path)) {
        // Tests running side by side may make the same clip: each writes its own, then renames.
        const auto partial = folder / ("partial." + std::to_string(::getpid()) + "." + name);
        const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments +
                                    " '" + partial.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::filesystem::rename(partial, path);
    }
    return path.string();
}

// Pictures and sound of `seconds`, with key pictures every half second.
inline std::string h264AacMp4(const std::string& name, int seconds) {
    const std::string length = std::to_string(seconds);
    return generatedMedia(
        name, "-f lavfi -i testsrc2=size=320x240:rate=25:duration=" + length +
                  " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + length +
                  " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 12 "
                  "-c:a aac -ac 2 -f mp4");
}

}  // namespace lorvane::test
