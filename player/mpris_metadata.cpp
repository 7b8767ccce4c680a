/*
 * Builds a fresh property map for one media file and leaves a key out when its value is missing,
 * so a client is not sent an empty artist or a zero length.
 */
#include "player/mpris_metadata.h"

#include <QDBusObjectPath>
#include <QStringList>

#include "player/display_title.h"

namespace lorvane {

QVariantMap mprisMetadata(const MediaFile& file, const QString& trackId, double duration,
                          const QString& artUrl) {
    QVariantMap metadata;
    // The wrapper gives the entry the D-Bus object path type, not string, so trackId has to be a
    // valid object path.
    metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId)));
    metadata.insert(QStringLiteral("xesam:title"), displayTitle(file));
    // Clients show and seek the position against the length, for videos too.
    if (duration > 0) {
        // Seconds become whole microseconds: 215.5 is sent as 215500000, and a negative or NaN
        // duration never gets here.
        metadata.insert(QStringLiteral("mpris:length"), static_cast<qlonglong>(duration * 1e6));
    }
    if (file.mediaType == MediaTypeVideo) {
        return metadata;
    }
    // MPRIS defines the artist as a list of strings, hence the one-element list.
    if (file.artist && !file.artist->empty()) {
        metadata.insert(QStringLiteral("xesam:artist"),
                        QStringList{QString::fromStdString(*file.artist)});
    }
    if (file.album && !file.album->empty()) {
        metadata.insert(QStringLiteral("xesam:album"), QString::fromStdString(*file.album));
    }
    if (file.albumTrackNumber != 0) {
        metadata.insert(QStringLiteral("xesam:trackNumber"), file.albumTrackNumber);
    }
    if (!artUrl.isEmpty()) {
        metadata.insert(QStringLiteral("mpris:artUrl"), artUrl);
    }
    return metadata;
}

}  // namespace lorvane
