#include "player/display_title.h"

#include <filesystem>

#include <QFile>

namespace lorvane {

QString displayTitle(const MediaFile& file) {
    if (file.title && !file.title->empty()) {
        return QString::fromStdString(*file.title);
    }
    const std::filesystem::path path(file.filename);
    // File names are bytes in the system's encoding, titles are UTF-8.
    const std::string name =
        path.extension() == ".stream" ? path.stem().string() : path.filename().string();
    return QFile::decodeName(QByteArray::fromStdString(name));
}

}  // namespace lorvane
