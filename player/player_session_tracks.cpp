// The session's choice of the sound and subtitle tracks: by language for a new video, the
// stored choice, a forced track, a second track and files added from anywhere.
#include <algorithm>

#include "platform/defaults.h"
#include "platform/preference_keys.h"
#include "player/forced_subtitles.h"
#include "player/language_choice.h"
#include "player/player_session.h"

namespace lorvane {

// Needs a back end that already knows its streams, since mediaPlayer_ is used unchecked. Only the
// record's fields change: storing it and switching the back end's tracks are left to the caller.
void PlayerSession::chooseTracksByLanguage(MediaFile& file) {
    const auto wanted = [](const std::optional<std::string>& given, const char* key) {
        // The stored preference counts only when no override was given at all; an override with
        // empty text still replaces it.
        return languageList(given.value_or(Defaults::text(key, "")));
    };
    // Sound and subtitles are matched separately, and one without a match keeps the track the
    // record had.
    if (const auto audio =
            streamInLanguage(mediaPlayer_->audioTrackDescriptions(),
                             wanted(audioLanguagesOverride_, kPreferredAudioLanguagesPreference))) {
        file.audioTrack = *audio;
    }
    if (const auto subtitles = streamInLanguage(
            mediaPlayer_->subtitleStreamDescriptions(),
            wanted(subtitleLanguagesOverride_, kPreferredSubtitleLanguagesPreference))) {
        file.subtitleStream = *subtitles;
    }
}

int PlayerSession::chosenSubtitleStream() const {
    const auto file = currentItem();
    return file ? subtitleStreamOverride_.value_or(file->subtitleStream) : -1;
}

void PlayerSession::setCurrentAudioTrack(unsigned index) {
    if (const auto file = currentItem(); file && mediaPlayer_) {
        file->audioTrack = static_cast<int32_t>(index);
        // One flag covers both kinds of track, so choosing the sound also marks the subtitles as
        // chosen. It is set before the store so that it is saved with the index.
        file->tracksChosen = true;
        store(file);
        mediaPlayer_->setCurrentAudioTrack(index);
    }
}

void PlayerSession::setCurrentSubtitleStream(int index) {
    if (const auto file = currentItem(); file && mediaPlayer_) {
        file->subtitleStream = index;
        file->tracksChosen = true;
        store(file);
        mediaPlayer_->setCurrentSubtitleStream(index);
    }
}

// The stream chosen for the item, or, when none is, its forced stream in the sound's language.
int PlayerSession::subtitleStreamFor(const MediaFile& file) const {
    const int chosen = subtitleStreamOverride_.value_or(file.subtitleStream);
    if (chosen != -1) {
        return chosen;
    }
    const auto sound = mediaPlayer_->audioTrackDescriptions();
    // A negative index counts as the first track; cast unchecked, it would become a huge number.
    // With two sound tracks, -1 and 0 both pick the first, while 2 is out of range and gives no
    // subtitles.
    const auto track = static_cast<std::size_t>(std::max(0, file.audioTrack));
    return track < sound.size()
               ? forcedSubtitleStream(mediaPlayer_->subtitleStreamDescriptions(), sound[track])
               : -1;
}

void PlayerSession::addSubtitleFile(const std::string& path) {
    if (currentItem() && mediaPlayer_) {
        mediaPlayer_->addSubtitleFile(path);
    }
}

void PlayerSession::setSecondarySubtitleStream(int index) {
    // The session's own override for secondary tracks stays as it was, so this choice reaches only
    // the present back end.
    if (currentItem() && mediaPlayer_) {
        mediaPlayer_->setSecondarySubtitleStream(index);
    }
}

}  // namespace lorvane
