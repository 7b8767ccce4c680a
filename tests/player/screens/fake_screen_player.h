/*
 * Backs the player screen with plain public fields: a test fills them in, the getters hand them
 * out and the setters write them back without any check of the index. Calls to play and pause
 * reach the delegate on the caller's stack, so their effects on the screen need no event loop on
 * this side.
 */
#pragma once

#include <string>
#include <vector>

#include "support/scripted_player.h"

namespace lorvane::test {

// A back end for the player screen: reports its state changes as the engine does and offers
// tracks, subtitles, chapters and a CUE sheet as the test sets them.
class FakeScreenPlayer : public ScriptedPlayer {
  public:
    // The flag changes before the delegate hears of it, so a handler that looks back at the player
    // finds the new state. State 0 stands for playing and 1, in pause, for paused.
    void play() override {
        playing = true;
        if (delegate) {
            delegate->mediaPlayerStateChanged(0);
        }
    }
    void pause() override {
        playing = false;
        if (delegate) {
            delegate->mediaPlayerStateChanged(1);
        }
    }
    unsigned currentAudioTrack() override { return audioTrack; }
    unsigned audioTrackCount() override { return audioTracks; }
    void setCurrentAudioTrack(unsigned index) override { audioTrack = index; }
    int currentSubtitleStream() override { return subtitle; }
    void setCurrentSubtitleStream(int index) override { subtitle = index; }
    std::vector<std::string> subtitleStreams() override { return subtitles; }
    int secondarySubtitleStream() override { return secondarySubtitle; }
    void setSecondarySubtitleStream(int index) override { secondarySubtitle = index; }
    std::vector<StreamDescription> audioTrackDescriptions() override { return audioDescriptions; }
    std::vector<StreamDescription> subtitleStreamDescriptions() override {
        return subtitleDescriptions;
    }
    bool hasCueSheet() override { return !cue.empty(); }
    std::vector<CueTrack> cueSheet() override { return cue; }
    std::vector<Chapter> chapters() override { return chapterList; }
    bool hasChapters() override { return !chapterList.empty(); }
    void setParameters(const PlaybackParameters& given) override {
        // The comparison has to come before the base takes over the new set, or both sides would
        // be equal. A change of speed alone leaves the count as it is.
        if (given.equalizerGains != parameters.equalizerGains) {
            ++equalizerUpdates;
        }
        ScriptedPlayer::setParameters(given);
    }

    unsigned audioTrack = 0;
    unsigned audioTracks = 1;
    // Starts at -1, which is no index into the list, so no stream is current until one is set.
    int subtitle = -1;
    int secondarySubtitle = -1;
    std::vector<std::string> subtitles;
    std::vector<StreamDescription> audioDescriptions;
    std::vector<StreamDescription> subtitleDescriptions;
    std::vector<CueTrack> cue;
    std::vector<Chapter> chapterList;
    int equalizerUpdates = 0;
};

}  // namespace lorvane::test
