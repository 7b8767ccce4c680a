#pragma once

#include <string>

#include "engine/deinterlacer.h"

typedef struct _GstElement GstElement;

namespace lorvane {

// How the system player's playbin is made for one item.
struct PlaybinSettings {
    std::string uri;
    bool video = false;               // pictures are decoded (else sound only)
    GstElement* videoSink = nullptr;  // floating; taken over; null: pictures go nowhere
    bool soundHeard = true;           // else the sound goes nowhere, at real-time pace
    float volume = 1.0f;
    long long avOffset = 0;  // ns the pictures are held back (negative: the sound)
    // The audio track to choose as the streams appear; 0 keeps the first.
    int audioTrack = 0;
    // Interlaced pictures: GStreamer's deinterlacer when the caps say so, on every picture, or
    // never.
    Deinterlacing deinterlacing = Deinterlacing::Automatic;
};

// A playbin that ends every kind of stream in a sink of ours and leaves out what we draw
// ourselves (subtitles, visualisations, colour balance). Owned by the caller (one
// reference, not floating). Throws std::runtime_error when GStreamer has no playbin.
GstElement* makePlaybin(const PlaybinSettings& settings);

}  // namespace lorvane
