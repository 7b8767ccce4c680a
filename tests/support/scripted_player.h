/*
 * Stands in for a playback back end in tests: calls made through the player interface land in
 * public fields, and the getters read such fields back or return fixed answers. A test therefore
 * sets what the player reports and checks what it was asked to do. Nothing moves by itself: the
 * position stands still while playing, and no method here calls the delegate, so a test that needs
 * an event must raise it through the stored pointer. There is no lock around the fields.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/media_player_protocol.h"

namespace lorvane::test {

// A back end that does what it is told and remembers it; the test plays its delegate's part.
class ScriptedPlayer : public MediaPlayerProtocol {
  public:
    // The parameter hides the field of the same name, hence `this->`. The pointer is kept without
    // ownership.
    void setDelegate(MediaPlayerDelegate* delegate) override { this->delegate = delegate; }
    void openMediaFile(const std::shared_ptr<MediaFile>& file) override { opened = file; }
    bool isPlaying() override { return playing; }
    void play() override { playing = true; }
    void pause() override { playing = false; }
    // The same as pause() here, since neither reports a state change.
    void pauseWithoutStateChangeEvent() override { playing = false; }
    double position() override { return position_; }
    void setPosition(double position) override {
        position_ = position;
        // Repeated and equal positions are all kept, in call order. Writing `position_` directly
        // moves the player without leaving an entry.
        seeks.push_back(position);
    }
    double duration() override { return duration_; }
    unsigned currentAudioTrack() override { return 0; }
    unsigned audioTrackCount() override { return 1; }
    void setCurrentAudioTrack(unsigned) override {}
    int currentSubtitleStream() override { return subtitle; }
    void setCurrentSubtitleStream(int index) override { subtitle = index; }
    std::vector<StreamDescription> audioTrackDescriptions() override { return audioDescriptions; }
    std::vector<StreamDescription> subtitleStreamDescriptions() override {
        return subtitleDescriptions;
    }
    std::vector<std::string> subtitleStreams() override { return {}; }
    // Derived from `cues`, so filling that one field keeps both answers in step.
    bool hasCueSheet() override { return !cues.empty(); }
    std::vector<CueTrack> cueSheet() override { return cues; }
    std::vector<Chapter> chapters() override { return {}; }
    bool hasChapters() override { return false; }
    void setParameters(const PlaybackParameters& parameters) override {
        this->parameters = parameters;
        volume = parameters.volume;
    }
    std::optional<Image> coverImage() override { return cover; }
    std::optional<std::string> lyrics() override { return std::nullopt; }
    std::optional<std::string> title() override { return std::nullopt; }
    std::optional<std::string> album() override { return std::nullopt; }
    std::optional<std::string> artist() override { return std::nullopt; }
    int track() override { return 0; }
    int trackCount() override { return 0; }

    MediaPlayerDelegate* delegate = nullptr;
    PlaybackParameters parameters;
    std::shared_ptr<MediaFile> opened;
    bool playing = false;
    double position_ = 0;
    double duration_ = 100;
    std::vector<double> seeks;
    float volume = 1.0f;
    std::optional<Image> cover;
    std::vector<CueTrack> cues;
    // Starts at -1, so choosing stream 0 can be told from never having chosen.
    int subtitle = -1;
    std::vector<StreamDescription> audioDescriptions;
    std::vector<StreamDescription> subtitleDescriptions;
};

}  // namespace lorvane::test
