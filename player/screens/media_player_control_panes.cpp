/*
 * Runs the repeat and shuffle buttons, the lyrics and the stack that holds the cover, playlist and
 * equalizer. User choices go into Defaults and on to the delegate, and the playlist is then read
 * back from the delegate. A pane change becomes a list of steps that flipThrough works off one
 * transition at a time, with animationInProgress_ turning away further presses until the list is
 * empty. showPane reaches the same state without a flip.
 */
#include "player/screens/media_player_control_view.h"

#include <algorithm>

#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>

#include "platform/defaults.h"
#include "platform/preference_keys.h"
#include "player/screens/cover_view.h"
#include "player/screens/equalizer_view.h"
#include "player/screens/flip_transition.h"
#include "player/screens/play_list_view.h"
#include "player/screens/screen_text.h"

namespace lorvane {

namespace {

const char* const kRepeatKey = kRepeatModePreference;
const char* const kShuffleKey = kRandomShufflePreference;
// The stored flag has the sense of hidden: true keeps the lyrics away, and a missing value counts
// as false, so they show.
const char* const kLyricsHiddenKey = kAudioInfoHiddenPreference;

}  // namespace

// The clamp matters because refreshRepeat uses repeatMode_ as an index into tables of three: a
// stored 7 becomes 2 and a stored -1 becomes 0. The delegate is not told of the loaded values.
void MediaPlayerControlView::loadRepeatAndShuffle() {
    repeatMode_ = std::clamp(Defaults::integer(kRepeatKey, 0), 0, 2);
    randomShuffle_ = Defaults::boolean(kShuffleKey, false);
    refreshRepeat();
    refreshShuffle();
}

// The next repeat mode, kept for the next song too.
void MediaPlayerControlView::cycleRepeatMode() {
    // Goes 0, 1, 2 and back to 0, staying within the range the image tables need.
    repeatMode_ = repeatMode_ == 2 ? 0 : repeatMode_ + 1;
    Defaults::setInteger(kRepeatKey, repeatMode_);
    refreshRepeat();
    // The delegate learns the mode before the reload, since reloadPlayList asks it for the track
    // list.
    delegate_->setRepeatMode(repeatMode_);
    reloadPlayList();
}

void MediaPlayerControlView::toggleShuffle() {
    randomShuffle_ = !randomShuffle_;
    Defaults::setBoolean(kShuffleKey, randomShuffle_);
    refreshShuffle();
    // As with repeat, the delegate has to know the new setting before the list is read back from
    // it.
    delegate_->setRandomShuffle(randomShuffle_);
    reloadPlayList();
}

// Neither Defaults nor the delegate is touched, so the delegate can call this without its own
// setting coming back to it.
void MediaPlayerControlView::showRepeatMode(int repeatMode, bool randomShuffle) {
    repeatMode_ = std::clamp(repeatMode, 0, 2);
    randomShuffle_ = randomShuffle;
    refreshRepeat();
    refreshShuffle();
}

void MediaPlayerControlView::refreshRepeat() {
    static const char* const kImages[] = {"RepeatButton", "RepeatButtonActive",
                                          "Repeat1ButtonActive"};
    // The value says what the next tap does.
    static const char* const kValues[] = {"Repeat All", "Repeat Song", "Repeat None"};
    // Image and text share one index but tell different things: at mode 1 the image is the active
    // one for the current state, while the text reads "Repeat Song", which is mode 2.
    setImage(repeatButton_, kImages[repeatMode_]);
    repeatButton_->setAccessibleName(screenText("Repeat"));
    repeatButton_->setAccessibleDescription(screenText(kValues[repeatMode_]));
    repeatButton_->setToolTip(screenText(kValues[repeatMode_]));
}

void MediaPlayerControlView::refreshShuffle() {
    setImage(randomButton_, randomShuffle_ ? "RandomButtonActive" : "RandomButton");
    setHint(randomButton_, screenText(randomShuffle_ ? "Disable Shuffle" : "Enable Shuffle"));
}

// Asks the delegate afresh for everything, so its state must be up to date before the call. The
// mark is set last, once the CUE rows it refers to have been handed over.
void MediaPlayerControlView::reloadPlayList() {
    playListView_->setTrackList(delegate_->trackList());
    playListView_->setCurrentItem(delegate_->currentTrackListItem());
    playListView_->setCueTracks(delegate_->currentTrackListItem(), delegate_->playListCueRows());
    playListView_->updateTrackList();
    playListView_->markCueTrack(delegate_->currentCueTrack());
}

void MediaPlayerControlView::setCurrentCueTrack(int track) {
    // When the rows listed belong to another song, the reload marks the delegate's
    // currentCueTrack() and not the argument, so the delegate must already report the new track.
    if (playListView_->cueFile() != delegate_->currentTrackListItem()) {
        reloadPlayList();
        return;
    }
    playListView_->markCueTrack(track);
}

void MediaPlayerControlView::setCurrentMediaFile(const std::shared_ptr<MediaFile>& file) {
    playListView_->setCurrentTrack(file);
}

void MediaPlayerControlView::setAudioCoverImage(const QPixmap& image) {
    coverView_->setImage(image);
}

void MediaPlayerControlView::setLyrics(const QString& lyrics) {
    // Kept so that toggleLyrics can tell whether there is any text to show.
    lyrics_ = lyrics;
    coverView_->lyricsView()->setPlainText(lyrics);
    coverView_->lyricsView()->setAlignment(Qt::AlignCenter);
    coverView_->lyricsView()->setVisible(!lyrics.isEmpty() &&
                                         !Defaults::boolean(kLyricsHiddenKey, false));
}

void MediaPlayerControlView::toggleLyrics() {
    QTextEdit* lyrics = coverView_->lyricsView();
    if (lyrics->isHidden()) {
        if (!lyrics_.isEmpty()) {
            lyrics->show();
        }
        // Cleared even when this song has no lyrics, so that the next song with some shows them.
        Defaults::setBoolean(kLyricsHiddenKey, false);
    } else {
        lyrics->hide();
        Defaults::setBoolean(kLyricsHiddenKey, true);
    }
}

void MediaPlayerControlView::updateEqualizerGains(const std::vector<float>& gains) {
    equalizerView_->updateGains(gains);
}

void MediaPlayerControlView::togglePane(Pane pane) {
    if (animationInProgress_) {
        return;
    }
    // Pressing the button of the open pane leads to the cover. From the playlist, the equalizer
    // button gives the steps Cover, Equalizer; the playlist button gives Cover alone.
    const Pane target = pane_ == pane ? Pane::Cover : pane;
    // From one side pane to the other the content turns back to the cover first.
    std::vector<Pane> steps;
    if (pane_ != Pane::Cover && target != Pane::Cover) {
        steps.push_back(Pane::Cover);
    }
    steps.push_back(target);
    // The buttons show the final target at once, even while the cover is still passing as a step
    // between.
    setPaneImages(target);
    animationInProgress_ = true;
    flipThrough(std::move(steps));
}

// Takes the first step, flips to it and is called again by the transition's callback with the
// rest. The call with an empty list ends the chain and lets togglePane work again.
void MediaPlayerControlView::flipThrough(std::vector<Pane> steps) {
    if (steps.empty()) {
        animationInProgress_ = false;
        return;
    }
    const Pane next = steps.front();
    steps.erase(steps.begin());
    // Set before the flip starts, so pane() names the pane being turned to, not the one being
    // left.
    pane_ = next;
    if (next == Pane::PlayList) {
        // Filled before the flip, so the playlist turns in with current rows.
        reloadPlayList();
    }
    const auto side =
        next == Pane::Cover ? FlipTransition::Side::FromLeft : FlipTransition::Side::FromRight;
    FlipTransition::run(
        audioContentView_, paneWidget(next), side,
        [this, steps = std::move(steps)]() mutable { flipThrough(std::move(steps)); });
}

void MediaPlayerControlView::showPane(Pane pane) {
    pane_ = pane;
    setPaneImages(pane);
    if (pane == Pane::PlayList) {
        reloadPlayList();
    }
    audioContentView_->setCurrentWidget(paneWidget(pane));
}

void MediaPlayerControlView::setPaneImages(Pane pane) {
    setImage(trackListButton_,
             pane == Pane::PlayList ? "TrackListButtonActive" : "TrackListButton");
    setImage(equalizerButton_,
             pane == Pane::Equalizer ? "EqualizerButtonActive" : "EqualizerButton");
}

QWidget* MediaPlayerControlView::paneWidget(Pane pane) const {
    switch (pane) {
        case Pane::PlayList:
            return playListView_;
        case Pane::Equalizer:
            return equalizerView_;
        case Pane::Cover:
            break;
    }
    // The cover is also the answer for a value outside the enum, so the result is one of the three
    // pages.
    return coverView_;
}

}  // namespace lorvane
