/*
 * Opens the player's selection lists and applies the chosen row to the session. The openers for
 * tracks, subtitles and chapters read the media player's state, give up without a player, and
 * build rows with the current one preselected; the equalizer list works from the control view
 * instead. presentList then opens the list without blocking, so the choice arrives later through
 * onSelect, and the callbacks hold their own copies of the data they index. Playback, the
 * auto-hide timer and the focus are put back when the list finishes.
 */
#include "player/screens/media_player_controller.h"

#include <QFileDialog>

#include "player/screens/equalizer_view.h"
#include "player/screens/on_screen_line.h"
#include "player/screens/screen_text.h"
#include "player/screens/selection_list.h"
#include "player/screens/selection_rows.h"

namespace lorvane {

// The selection lists: audio tracks, subtitles, chapters or CUE tracks, equalizer presets.

void MediaPlayerController::presentList(SelectionList* list, bool pauseWhileOpen) {
    list_ = list;
    // Cleared for every list, so a value left by an earlier one cannot start playback.
    playAfterList_ = false;
    if (pauseWhileOpen) {
        const auto& player = session_->mediaPlayer();
        // Remembers whether it was playing before the pause: a file that was already paused stays
        // paused after the list.
        playAfterList_ = player && player->isPlaying();
        if (playAfterList_) {
            pause();
        }
    }
    // The list deletes itself on closing, so the openers hand it over and do not delete it.
    list->setAttribute(Qt::WA_DeleteOnClose);
    // With this as context, the connection ends with the controller. The session is checked again
    // because it may be gone or dismissed by the time the list finishes.
    connect(list, &QDialog::finished, this, [this, pauseWhileOpen] {
        if (pauseWhileOpen && playAfterList_ && session_ && !session_->isDismissed()) {
            play();
        }
        playAfterList_ = false;
        controlView_->scheduleAutoHideTimer();
        setFocus();
    });
    list->open();
}

void MediaPlayerController::changeAudioTrack() {
    const auto& player = session_->mediaPlayer();
    if (!player) {
        return;
    }
    // One row for a track, in track order: the row number is the track index, for the preselection
    // here and for the choice below.
    const auto rows = audioTrackRows(player->audioTrackCount(), player->audioTrackDescriptions());
    auto* list = new SelectionList(screenText("Select Track"), rows,
                                   static_cast<int>(player->currentAudioTrack()),
                                   screenText("Cancel"), this);
    list->onSelect = [this, rows](int row) {
        session_->setCurrentAudioTrack(static_cast<unsigned>(row));
        line_->say(screenText("Sound: %1").arg(rows[static_cast<std::size_t>(row)].text));
    };
    presentList(list, true);
}

void MediaPlayerController::selectSubtitles() {
    const auto& player = session_->mediaPlayer();
    if (!player) {
        return;
    }
    auto rows = subtitleRows(player->subtitleStreams(), player->subtitleStreamDescriptions());
    // The first row stands for no subtitles (stream -1), the rest for the streams. With three
    // streams there are four rows and tracks is 3: rows 0 to 3 select streams -1 to 2, row 4 opens
    // the secondary list and row 5 the file dialog.
    const int tracks = static_cast<int>(rows.size()) - 1;
    // After the tracks: the second track at the top, and a file from anywhere.
    rows.push_back({screenText("Secondary Subtitles…"), {}});
    rows.push_back({screenText("Add File…"), {}});
    auto* list = new SelectionList(screenText("Select Subtitles"), rows,
                                   player->currentSubtitleStream() + 1, screenText("Cancel"), this);
    // The two added rows must stay behind the tracks in this order, since the callback tells them
    // apart by position alone.
    list->onSelect = [this, tracks, rows](int row) {
        if (row <= tracks) {
            session_->setCurrentSubtitleStream(row - 1);
            line_->say(screenText("Subtitles: %1").arg(rows[static_cast<std::size_t>(row)].text));
        } else if (row == tracks + 1) {
            // Queued, so the next list opens from the event loop once this callback has returned.
            // Opened right here, it would reset playAfterList_ while this list is still being
            // dealt with.
            QMetaObject::invokeMethod(
                this, [this] { selectSecondarySubtitles(); }, Qt::QueuedConnection);
        } else {
            QMetaObject::invokeMethod(
                this, [this] { addSubtitleFile(); }, Qt::QueuedConnection);
        }
    };
    presentList(list, true);
}

void MediaPlayerController::selectSecondarySubtitles() {
    const auto& player = session_->mediaPlayer();
    if (!player) {
        return;
    }
    auto* list = new SelectionList(
        screenText("Secondary Subtitles"),
        subtitleRows(player->subtitleStreams(), player->subtitleStreamDescriptions()),
        player->secondarySubtitleStream() + 1, screenText("Cancel"), this);
    // Same shift as in selectSubtitles: row 0 gives stream -1, row 1 stream 0.
    list->onSelect = [this](int row) { session_->setSecondarySubtitleStream(row - 1); };
    presentList(list, true);
}

void MediaPlayerController::addSubtitleFile() {
    // Unlike the lists, this dialog blocks until it is closed; a cancelled one returns an empty
    // path and nothing is added.
    const QString path = QFileDialog::getOpenFileName(
        this, screenText("Add Subtitle File"), QString(),
        screenText("Subtitles") + " (*.srt *.ass *.ssa *.vtt *.sub *.idx *.sup *.smi *.txt);;" +
            screenText("All Files") + " (*)");
    if (!path.isEmpty()) {
        session_->addSubtitleFile(path.toStdString());
    }
}

void MediaPlayerController::changeTrack() {
    const auto& player = session_->mediaPlayer();
    if (!player) {
        return;
    }
    // The player's position is a fraction of the duration, while chapters and CUE tracks start at
    // absolute times. Multiplying by the duration finds the playing row, dividing by it makes the
    // seek target.
    const double duration = player->duration();
    SelectionList* list = nullptr;
    if (isVideo()) {
        const auto chapters = player->chapters();
        list = new SelectionList(screenText("Select Chapter"), chapterRows(chapters),
                                 playingRow(chapters, player->position() * duration),
                                 screenText("Cancel"), this);
        list->onSelect = [this, chapters, duration](int row) {
            // Without a known duration there is no fraction to seek to, and the choice does
            // nothing. A chapter that starts at 300 of 1200 gives position 0.25.
            if (duration > 0) {
                session_->setPosition(chapters[static_cast<std::size_t>(row)].start / duration);
            }
        };
    } else {
        const auto tracks = player->cueSheet();
        list = new SelectionList(screenText("Select Track"), cueTrackRows(tracks),
                                 playingRow(tracks, player->position() * duration),
                                 screenText("Close"), this);
        list->onSelect = [this, tracks, duration](int row) {
            if (duration > 0) {
                session_->setPosition(tracks[static_cast<std::size_t>(row)].position / duration);
            }
        };
    }
    presentList(list, true);
}

void MediaPlayerController::showEqualizerPresets() {
    // The rows are made in the order of presets, and the callback indexes presets by row, so
    // neither may be sorted or filtered without the other.
    const auto presets = sortedPresets();
    std::vector<SelectionRow> rows;
    for (const auto& preset : presets) {
        rows.push_back({presetTitle(preset), {}});
    }
    // No preset name is remembered: the active row is found by comparing the gains now set with
    // those of the presets.
    const int active = matchingPreset(presets, controlView_->equalizerView()->gains());
    auto* list = new SelectionList(screenText("Presets"), rows, active, screenText("Cancel"), this);
    list->setObjectName("equalizerPresets");
    list->onSelect = [this, presets](int row) {
        const auto& gains = presets[static_cast<std::size_t>(row)].gains;
        controlView_->updateEqualizerGains(std::vector<float>(gains.begin(), gains.end()));
    };
    // Playback goes on under this list, so nothing is paused or resumed.
    presentList(list, false);
}

}  // namespace lorvane
