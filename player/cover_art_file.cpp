/*
 * Encodes a cover as a PNG in a temporary folder and hands out its URL, removing the previous file
 * first.
 */
#include "player/cover_art_file.h"

#include <QFile>
#include <QUrl>

#include "library/png_codec.h"

namespace lorvane {

QString CoverArtFile::write(const Image& image) {
    clear();
    if (!folder_) {
        folder_ = std::make_unique<QTemporaryDir>();
    }
    // The old cover is already gone here, so an empty image leaves none.
    if (!folder_->isValid() || image.empty()) {
        return {};
    }
    const auto png = encodePng(image);
    // The counter also advances when the write fails, so names are not reused.
    const QString path = folder_->filePath(QStringLiteral("cover-%1.png").arg(++written_));
    QFile file(path);
    if (png.empty() || !file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(png.data()), static_cast<qint64>(png.size())) !=
            static_cast<qint64>(png.size())) {
        file.remove();
        return {};
    }
    // Recorded after a complete write, so clear() has nothing to remove after a failure.
    path_ = path;
    return QUrl::fromLocalFile(path).toString();
}

void CoverArtFile::clear() {
    if (!path_.isEmpty()) {
        QFile::remove(path_);
        path_.clear();
    }
}

}  // namespace lorvane
