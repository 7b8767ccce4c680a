#include "player/display_title.h"

#include <QFile>

#include "library/file_item_text.h"

namespace lorvane {

QString displayTitle(const MediaFile& file) {
    if (file.title && !file.title->empty()) {
        return QString::fromStdString(*file.title);
    }
    return fileDisplayName(file.filename);
}

QString fileDisplayName(const std::string& filename) {
    const auto slash = filename.rfind('/');
    const std::string name = slash == std::string::npos ? filename : filename.substr(slash + 1);
    // File names are bytes in the system's encoding, titles are UTF-8.
    return QFile::decodeName(QByteArray::fromStdString(rowName(name)));
}

}  // namespace lorvane
