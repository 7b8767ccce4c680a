#pragma once

#include <memory>

#include <QString>
#include <QTemporaryDir>

#include "library/media_file.h"

namespace lorvane {

// A cover picture as a PNG file, for remote controls that show covers by URL. Holds one file at
// a time, each under a new name so that clients never show a cached older cover; the files go
// with this object.
class CoverArtFile {
  public:
    // Writes `image` in place of the previous one and returns its file URL, or an empty string
    // when it cannot be written.
    QString write(const Image& image);
    void clear();

  private:
    std::unique_ptr<QTemporaryDir> folder_;  // made with the first cover
    QString path_;
    int written_ = 0;
};

}  // namespace lorvane
