#include "app/preview_command.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "library/media_analysis.h"
#include "library/png_codec.h"
#include "player/preview_capture.h"

namespace lorvane {

int previewCommand(const std::vector<std::string>& arguments) {
    std::string source;
    std::string out;
    double position = -1;
    for (const auto& argument : arguments) {
        if (argument.rfind("--position=", 0) == 0) {
            char* end = nullptr;
            position = std::strtod(argument.c_str() + 11, &end);
            if (argument.size() == 11 || *end != '\0' || !(position >= 0 && position <= 1)) {
                position = -2;
            }
        } else if (argument.rfind("--out=", 0) == 0) {
            out = argument.substr(6);
        } else if (argument.rfind("--", 0) != 0 && source.empty()) {
            source = argument;
        } else {
            std::cerr << "lorvane preview: unknown argument " << argument << std::endl;
            return 2;
        }
    }
    if (source.empty() || out.empty() || position < 0) {
        std::cerr << "lorvane preview: needs FILE, --position=FRACTION from 0 to 1 and --out=PNG"
                  << std::endl;
        return 2;
    }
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
