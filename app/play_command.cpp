/*
 * Takes a play command from its arguments to an exit status. Help and the subtitle listing are
 * answered before any application object exists. Otherwise the application is made first, then the
 * store, records and outputs, then a session on the player screen or a headless one, with the same
 * function applying the options to either. After the event loop ends, the session is dismissed if
 * it still has to be, its pending work is finished, and the logs are written with the resulting
 * status.
 */
#include "app/play_command.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include "app/command_outputs.h"
#include "app/forwarding_subtitle_render.h"
#include "app/play_backends.h"
#include "app/play_clocks.h"
#include "app/play_command_listener.h"
#include "app/play_event_log.h"
#include "app/play_options.h"
#include "app/play_outputs.h"
#include "app/play_records.h"
#include "app/player_video_view.h"
#include "app/status_line.h"
#include "app/stop_signals.h"
#include "engine/media_controller.h"
#include "engine/subtitle_stream.h"
#include "library/database.h"
#include "library/device_library_index.h"
#include "platform/paths.h"
#include "platform/theme.h"
#include "player/mpris_service.h"
#include "player/player_session.h"
#include "player/screens/media_player_controller.h"
#include "subtitles/subtitle_tracks.h"

namespace lorvane {

namespace {

namespace fs = std::filesystem;

// Tests only whether a variable exists; one set to an empty text counts as well.
bool hasDisplay() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// `--list-subs`: the subtitle streams of the item to start with.
int listSubtitles(const std::string& source) {
    // Everything but the source is null, because only the list of streams is wanted and nothing is
    // played.
    MediaController controller(source, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const SubtitleTracks subtitles;
    // A source that cannot be opened or loaded gives status 1; one without subtitle streams prints
    // nothing and gives 0.
    if (!controller.isOpened() || !controller.load(&subtitles)) {
        return 1;
    }
    for (const auto& stream : controller.subtitleStreams()) {
        std::cout << stream->name() << '\n';
    }
    return 0;
}

// Widgets only for the window; Qt keeps the arguments for the application's lifetime.
std::unique_ptr<QCoreApplication> makeApplication(bool window) {
    // Static, so that they outlive this function. Qt sees only the program's name, so it never
    // takes one of the command's own options for itself.
    static int argc = 1;
    static char name[] = "lorvane";
    static char* argv[] = {name, nullptr};
    if (!window) {
        return std::make_unique<QCoreApplication>(argc, argv);
    }
    auto widgets = std::make_unique<QApplication>(argc, argv);
    theme::apply(*widgets);
    return widgets;
}

// Where the list plays: on the player screen with a display; without one, headless.
struct PlayFront {
    // Members are destroyed in reverse order, so the remote control goes before the headless
    // session it was made from.
    std::unique_ptr<PlayerSession> headless;
    std::unique_ptr<MprisService> remoteControl;
    std::unique_ptr<MediaPlayerController> screen;
    // Not owned: points to the headless session or to the screen's, whichever was made.
    PlayerSession* session = nullptr;
};

using SessionSetUp = std::function<void(PlayerSession&)>;

PlayFront showOnScreen(std::shared_ptr<PlayList> playlist, PlayerSession::BackendFactory backends,
                       std::shared_ptr<Database> database, const PlayOutputs& outputs,
                       const std::string& title, const SessionSetUp& setUp) {
    MediaPlayerController::Environment environment;
    environment.backends = std::move(backends);
    environment.database = std::move(database);
    // Copies the two members it needs rather than referring to the outputs. The subtitles are
    // dereferenced when the view is made, so they must be set whenever there is a window.
    environment.createVideoView = [surface = outputs.surface,
                                   subtitles = outputs.windowSubtitles](QWidget* parent) {
        return makePlayerVideoView(surface, *subtitles, parent);
    };
    PlayFront front;
    front.screen = std::make_unique<MediaPlayerController>(std::move(environment));
    front.screen->setWindowTitle(QString::fromStdString(title));
    front.screen->resize(960, 600);
    front.screen->show();
    front.screen->present(std::move(playlist), setUp);
    // Asked for only after present(), which is what receives the list and the set-up function.
    front.session = front.screen->session();
    return front;
}

PlayFront playHeadless(std::shared_ptr<PlayList> playlist, PlayerSession::BackendFactory backends,
                       std::shared_ptr<Database> database, const SessionSetUp& setUp) {
    PlayFront front;
    front.headless = std::make_unique<PlayerSession>(std::move(playlist), std::move(backends),
                                                     std::move(database), nullptr);
    // The options are applied before playback begins: play() calls start() later, once the timer
    // and the stop signals are in place.
    setUp(*front.headless);
    front.session = front.headless.get();
    // Media keys and the desktop's "now playing" panel reach the session here, when there is a
    // session bus; without one the command plays all the same.
    front.remoteControl = std::make_unique<MprisService>(*front.session);
    front.remoteControl->publish();
    return front;
}

// --quit-after: leave as the back button does, with a picture of the window first.
class QuitAfter {
  public:
    QuitAfter(const PlayOptions& options, const PlayFront& front) {
        if (!options.quitAfter) {
            return;
        }
        timer_.setSingleShot(true);
        // Captures this object, the options and the front by reference, so the options and the
        // front must outlive the timer. In play() the front is declared earlier and therefore
        // destroyed later.
        QObject::connect(&timer_, &QTimer::timeout, [this, &options, &front] {
            if (!options.screenshot.empty()) {
                screenshot(front.screen.get(), options.screenshot);
            }
            front.session->dismiss();
        });
        // Seconds become whole milliseconds: 2.5 gives 2500. The time counts from here, but the
        // timer can fire only once the event loop runs.
        timer_.start(static_cast<int>(*options.quitAfter * 1000));
    }

    bool screenshotFailed() const { return screenshotFailed_; }

  private:
    void screenshot(MediaPlayerController* screen, const std::string& path) {
        // Without a screen the picture stays null, which is handled like a failed save: a message,
        // and a flag that play() reads after the event loop.
        const QImage picture = screen ? screen->window()->grab().toImage() : QImage();
        if (picture.isNull() || !picture.save(QString::fromStdString(path))) {
            std::cerr << "lorvane play: cannot write " << path << std::endl;
            screenshotFailed_ = true;
        }
    }

    QTimer timer_;
    bool screenshotFailed_ = false;
};

// What the command needs before the list plays: the store, the records, the outputs.
struct PlaySetUp {
    std::shared_ptr<Database> database;
    std::string libraryIndex;
    PlayRecords records;
    // Shared by the outputs and the back ends: the back ends set the current clock, and the logs
    // read it.
    std::shared_ptr<PlayClocks> clocks = std::make_shared<PlayClocks>();
    // Optional only because it is filled after the other members; play() relies on it being set.
    std::optional<PlayOutputs> outputs;
    // Null when no event log was asked for.
    std::unique_ptr<PlayEventLog> events;
};

// Empty after a failure, reported on standard error.
std::optional<PlaySetUp> setUpPlay(const PlayOptions& options, bool window) {
    PlaySetUp setUp;
    const Paths paths(options.home);
    std::error_code folderError;
    // A folder that already exists is no error, and a failure is stored in the code rather than
    // thrown.
    fs::create_directories(paths.library(), folderError);
    setUp.database = std::make_shared<Database>(paths.database());
    setUp.libraryIndex = DeviceLibraryIndex::pathNextTo(paths.database());
    // Needs the database and the index path, so it comes after both.
    setUp.records = makeRecords(options, *setUp.database, setUp.libraryIndex);
    try {
        setUp.outputs = PlayOutputs::make(options, window, setUp.clocks);
        if (!options.events.empty()) {
            setUp.events = std::make_unique<PlayEventLog>(options.events);
        }
    } catch (const std::exception& failure) {
        std::cerr << "lorvane play: " << failure.what() << std::endl;
        return std::nullopt;
    }
    return setUp;
}

// Plays the list to its end, or until --quit-after or a stop signal; the exit status.
int play(const PlayOptions& options, bool window, PlaySetUp& setUp) {
    const PlayOutputs& outputs = *setUp.outputs;
    StatusLine status;
    // Declared before the front, so the listener and the status line outlive the session that
    // reports to them. The event log may be null.
    PlayCommandListener listener(status, setUp.events.get(), setUp.records.files.size());
    auto backends = makePlayBackends(options, outputs.outputs, outputs.writesWav, setUp.clocks,
                                     setUp.libraryIndex);
    // Refers to local variables, so it may be called only while play() is running. Options that
    // were not given are skipped in the tests below, leaving the session's own values; the last
    // four calls are made in any case.
    const SessionSetUp prepare = [&](PlayerSession& session) {
        session.addListener(&listener);
        listener.setSession(&session);
        if (options.start) {
            session.setStartPosition(*options.start);
        }
        if (options.subtitle) {
            session.setSubtitleStreamOverride(*options.subtitle);
        }
        if (options.secondarySubtitle) {
            session.setSecondarySubtitleStreamOverride(*options.secondarySubtitle);
        }
        if (options.gains) {
            session.setEqualizerGains(*options.gains);
        }
        if (options.speed) {
            session.setSpeed(*options.speed);
        }
        if (options.volume) {
            // The option is a percentage and the session takes a fraction: 50 becomes 0.5.
            session.setVolume(static_cast<float>(*options.volume / 100));
        }
        session.setDelayOverrides(options.audioDelay, options.subtitleDelay);
        session.setLoopOverride(options.loop);
        session.setLanguageOverrides(options.audioLanguages, options.subtitleLanguages);
        session.setReplayGainOverride(options.replayGain);
    };
    auto playlist = makePlayList(setUp.records, options);
    // The item to start with also names the window.
    const std::string& first = options.sources[static_cast<std::size_t>(options.current)];
    PlayFront front =
        window ? showOnScreen(playlist, backends, setUp.database, outputs, first, prepare)
               : playHeadless(playlist, backends, setUp.database, prepare);
    QuitAfter quitAfter(options, front);
    std::unique_ptr<StopSignals> stopSignals;
    try {
        // Ctrl-C and SIGTERM leave the way the player's back action does: position and preview
        // kept.
        stopSignals = std::make_unique<StopSignals>([&front] { front.session->dismiss(); });
    } catch (const std::exception& failure) {
        std::cerr << "lorvane play: " << failure.what() << std::endl;
        return 1;
    }
    if (front.headless) {
        front.headless->start();
    }
    int exitCode = QCoreApplication::exec();
    // The event loop can also end without a dismissal, so it is made up for here; the test avoids
    // a second one.
    if (!front.session->isDismissed()) {
        front.session->dismiss();
    }
    // The previews under way are stored before the database goes.
    front.session->finishPendingWork();
    // A failed picture changes only a successful status and does not hide an earlier error.
    if (quitAfter.screenshotFailed() && exitCode == 0) {
        exitCode = 1;
    }
    // Comes last so that a signal overrides the other results, by the shell's convention: SIGINT
    // (2) gives 130, SIGTERM (15) gives 143.
    if (stopSignals->received()) {
        exitCode = 128 + stopSignals->received();
    }
    // Receives the status so far, and what it returns is the command's final one.
    return outputs.writeLogs(options, exitCode);
}

}  // namespace

int playCommand(const std::vector<std::string>& arguments) {
    std::string error;
    const auto options = PlayOptions::parse(arguments, error);
    if (!options) {
        return PlayOptions::commandLine().fail(error);
    }
    if (options->help) {
        std::cout << PlayOptions::commandLine().help() << std::flush;
        return 0;
    }
    const std::string& first = options->sources[static_cast<std::size_t>(options->current)];
    if (options->listSubtitles) {
        // A relative path is resolved against the current folder, while an address must stay as it
        // is, since making it absolute would put that folder in front of it.
        return listSubtitles(isUrl(first) ? first : fs::absolute(first).string());
    }
    // An explicit "window" is followed without looking for a display; any other explicit value
    // plays headless. Only an absent option lets the environment decide.
    const bool window =
        options->videoOut == "window" || (options->videoOut.empty() && hasDisplay());
    // Made before the set-up and so destroyed after it: Qt objects used during playback need a
    // living application.
    const auto application = makeApplication(window);
    auto setUp = setUpPlay(*options, window);
    if (!setUp) {
        return 1;
    }
    return play(*options, window, *setUp);
}

}  // namespace lorvane
