#include "app/preview_command.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "app/command_line.h"
#include "library/media_analysis.h"
#include "library/png_codec.h"
#include "player/preview_capture.h"

namespace lorvane {

int previewCommand(const std::vector<std::string>& arguments) {
    CommandLine line("preview", "FILE --position FRACTION --out PNG",
                     "Writes the preview picture the player keeps for a movie stopped there.");
    line.option("position", "FRACTION", "the place, as a fraction of the duration from 0 to 1")
        .option("out", "PNG", "the picture's file");
    if (const auto status = line.parse(arguments, std::cout)) {
        return *status;
    }
    const std::string positionText = line.value("position");
    char* end = nullptr;
    const double position = std::strtod(positionText.c_str(), &end);
    const std::string out = line.value("out");
    if (line.positional().size() != 1 || out.empty() || positionText.empty() || *end != '\0' ||
        !(position >= 0 && position <= 1)) {
        return line.fail("needs one FILE, --position FRACTION from 0 to 1 and --out PNG");
    }
    const std::string& source = line.positional().front();
    MediaFile file;
    file.filename = source;
    analyzeMediaFile(playableSource(source), file);
    const auto image = capturePreview(playableSource(source), position, file.duration);
    if (!image) {
        std::cerr << "lorvane preview: no picture in " << source << std::endl;
        return 1;
    }
    const auto png = encodePng(*image);
    std::ofstream file_(out, std::ios::binary);
    file_.write(reinterpret_cast<const char*>(png.data()),
                static_cast<std::streamsize>(png.size()));
    if (png.empty() || !file_) {
        std::cerr << "lorvane preview: cannot write " << out << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace lorvane
