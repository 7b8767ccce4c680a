#pragma once

#include <QString>
#include <QVariantMap>

#include "library/media_file.h"

namespace lorvane {

// The now-playing description of an item as MPRIS clients read it (the `Metadata` property):
// track id, title, and for an item that is not a video its artist, album, track number and
// cover. `duration` is in seconds (0: no length); `artUrl` may be empty.
QVariantMap mprisMetadata(const MediaFile& file, const QString& trackId, double duration,
                          const QString& artUrl);

}  // namespace lorvane
