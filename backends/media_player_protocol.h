#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/playback_parameters.h"
#include "engine/media_tags.h"
#include "engine/stream_description.h"
#include "library/media_file.h"

namespace lorvane {

// One track of a CUE sheet inside a single file.
struct CueTrack {
    std::string title;
    double position = 0;    // seconds from the start of the file
    std::string performer;  // the track's own; empty when the sheet names none
};

// A position as handed on to screens, remote controls and the database: a fraction in [0, 1],
// and 0 for what is not a number (a source without a length).
inline double safeFraction(double fraction) {
    if (!std::isfinite(fraction)) {
        return 0;
    }
    return std::clamp(fraction, 0.0, 1.0);
}

// One line of "How is this playing?": what it tells of and what it is.
struct PlaybackDetail {
    std::string label;
    std::string value;
    bool operator==(const PlaybackDetail&) const = default;
};

// What a back end tells its owner, always on the main thread.
class MediaPlayerDelegate {
  public:
    virtual ~MediaPlayerDelegate() = default;
    virtual void mediaPlayerFileLoaded() = 0;
    virtual void mediaPlayerLoadingFailed() = 0;
    // 0 playing, 1 paused, 2 finished.
    virtual void mediaPlayerStateChanged(int state) = 0;
    // A requested position change has been carried out; the position there.
    virtual void mediaPlayerSetPositionFeedback(double position) = 0;
    virtual void mediaPlayerPositionChanged(double position, bool animated) = 0;
};

// A playback back end as the player drives it: the engine bridge, or the system player. Called
// on the main thread. Positions are fractions of the duration; the duration is in seconds.
class MediaPlayerProtocol {
  public:
    virtual ~MediaPlayerProtocol() = default;

    // The delegate is not owned; clear it before the owner goes.
    virtual void setDelegate(MediaPlayerDelegate* delegate) = 0;
    virtual void openMediaFile(const std::shared_ptr<MediaFile>& file) = 0;
    virtual bool isPlaying() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void pauseWithoutStateChangeEvent() = 0;
    virtual double position() = 0;
    virtual void setPosition(double position) = 0;
    virtual double duration() = 0;
    // While paused: the next picture (`direction` 1) or the one before (-1), exactly; the new
    // position comes as a position feedback. False when this back end cannot step.
    virtual bool stepFrame(int direction) { return false; }
    // How the current file plays now: the back end first, then its decoders, the picture, the
    // measured sync and the sound output; empty when it cannot tell.
    virtual std::vector<PlaybackDetail> playbackDetails() { return {}; }
    virtual unsigned currentAudioTrack() = 0;
    virtual unsigned audioTrackCount() = 0;
    virtual void setCurrentAudioTrack(unsigned index) = 0;
    virtual int currentSubtitleStream() = 0;
    // -1 for none.
    virtual void setCurrentSubtitleStream(int index) = 0;
    virtual std::vector<std::string> subtitleStreams() = 0;
    // Reads the subtitle file at `path` (anywhere, not only beside the film), adds its tracks to
    // the end of the list and shows the first; nothing when the file holds no subtitles.
    virtual void addSubtitleFile(const std::string& path) {}
    // A second track of the list shown at the top at the same time; -1 for none.
    virtual int secondarySubtitleStream() { return -1; }
    virtual void setSecondarySubtitleStream(int index) {}
    // What the container says of each audio track and subtitle stream (language, title), in the
    // order of the counts and lists above; empty when the back end cannot tell.
    virtual std::vector<StreamDescription> audioTrackDescriptions() { return {}; }
    virtual std::vector<StreamDescription> subtitleStreamDescriptions() { return {}; }
    virtual bool hasCueSheet() = 0;
    virtual std::vector<CueTrack> cueSheet() = 0;
    virtual std::vector<Chapter> chapters() = 0;
    virtual bool hasChapters() = 0;
    // How to play from now on, all of it at once; kept for the rest of this back end's file
    // (given before openMediaFile too).
    virtual void setParameters(const PlaybackParameters& parameters) = 0;
    virtual std::optional<Image> coverImage() = 0;
    virtual std::optional<std::string> lyrics() = 0;
    virtual std::optional<std::string> title() = 0;
    virtual std::optional<std::string> album() = 0;
    virtual std::optional<std::string> artist() = 0;
    virtual int track() = 0;
    virtual int trackCount() = 0;
    virtual void updateScreenSize(int width, int height) {}
};

}  // namespace lorvane
