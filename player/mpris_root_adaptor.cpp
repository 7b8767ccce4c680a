#include "player/mpris_root_adaptor.h"

#include "player/mpris_service.h"

namespace lorvane {

MprisRootAdaptor::MprisRootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(*service) {}

QStringList MprisRootAdaptor::supportedUriSchemes() const {
    return {"file", "http", "https", "rtsp", "rtmp", "mms"};
}

// What the engine plays; it opens more, but these are the types files announce themselves as.
QStringList MprisRootAdaptor::supportedMimeTypes() const {
    return {"audio/aac",   "audio/ac3",   "audio/flac",       "audio/mp4",       "audio/mpeg",
            "audio/ogg",   "audio/opus",  "audio/x-matroska", "audio/x-wav",     "audio/x-ms-wma",
            "video/mp4",   "video/mpeg",  "video/ogg",        "video/quicktime", "video/webm",
            "video/x-flv", "video/x-m4v", "video/x-matroska", "video/x-msvideo", "video/x-ms-wmv",
            "video/3gpp",  "video/mp2t"};
}

void MprisRootAdaptor::Quit() {
    service_.quit();
}

}  // namespace lorvane
