/*
 * Starts GStreamer and turns locations into the URIs its elements take; the conversion does not
 * itself call the initialiser.
 */
#include "backends/gstreamer.h"

#include <filesystem>
#include <iostream>
#include <mutex>

#include <gst/gst.h>

namespace lorvane {

bool initGStreamer() {
    static std::once_flag once;
    static bool ready = false;
    // Callers that arrive together wait here until the first has finished, so ready is settled
    // when they read it; a failure is kept and not retried.
    std::call_once(once, [] {
        GError* error = nullptr;
        ready = gst_init_check(nullptr, nullptr, &error);
        if (!ready) {
            std::cerr << "GStreamer: init failed(" << (error ? error->message : "") << ")"
                      << std::endl;
            g_clear_error(&error);
        }
    });
    return ready;
}

std::string gstreamerUri(const std::string& location) {
    if (gst_uri_is_valid(location.c_str())) {
        return location;
    }
    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(location.c_str(), &error);
    g_clear_error(&error);
    if (!uri) {
        return location;
    }
    std::string result = uri;
    g_free(uri);
    return result;
}

}  // namespace lorvane
