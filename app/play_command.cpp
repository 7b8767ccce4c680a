#include "app/play_command.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "app/command_outputs.h"
#include "app/forwarding_subtitle_render.h"
#include "app/play_event_log.h"
#include "app/play_options.h"
#include "app/play_request.h"
#include "app/player_video_view.h"
#include "app/preferences.h"
#include "app/status_line.h"
#include "backends/av_media_player.h"
#include "backends/backend_choice.h"
#include "backends/media_player.h"
#include "engine/media_controller.h"
#include "engine/subtitle_stream.h"
#include "library/database.h"
#include "library/device_library.h"
#include "library/device_library_index.h"
#include "library/media_analysis.h"
#include "output/audio_graph.h"
#include "output/gl_video_render.h"
#include "output/null_audio_sink.h"
#include "output/null_video_render.h"
#include "output/present_log.h"
#include "output/sdl_audio_sink.h"
#include "output/wav_audio_sink.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/paths.h"
#include "platform/theme.h"
#include "player/media_player_controller.h"
#include "player/mpris_service.h"
#include "player/player_session.h"
#include "subtitles/null_subtitle_render.h"
#include "subtitles/subtitle_log.h"
#include "subtitles/subtitle_tracks.h"

namespace lorvane {

namespace {

namespace fs = std::filesystem;

int signalPipe[2] = {-1, -1};

void onSignal(int number) {
    const char byte = static_cast<char>(number);
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

std::unique_ptr<AudioSink> makeSink(const std::string& audioOut) {
    if (audioOut == "device") {
        return std::make_unique<SdlAudioSink>();
    }
    if (audioOut == "null") {
        return std::make_unique<NullAudioSink>();
    }
    return std::make_unique<WavAudioSink>(audioOut);
}

bool isUrl(const std::string& source) {
    return source.find("://") != std::string::npos;
}

bool hasDisplay() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// The record of a source, analysed where the library does not know it yet.
std::shared_ptr<MediaFile> makeRecord(const std::string& source, Database& database,
                                      const std::string& libraryIndex) {
    const bool url = isUrl(source);
    const std::string key = url ? source : fs::absolute(source).lexically_normal().string();
    auto file = std::make_shared<MediaFile>(database.mediaFileWithFilename(key, !url));
    // A device-library item is read from its file, under its key.
    std::optional<std::string> libraryFile;
    if (isDeviceLibraryKey(key)) {
        libraryFile = resolveDeviceLibraryKey(key, libraryIndex);
    }
    std::error_code error;
    if (file->mediaType == MediaTypeUnknown && isDeviceLibraryKey(key)) {
        if (libraryFile) {
            analyzeMediaFile(*libraryFile, *file);
            database.updateMediaFile(*file);
        }
    } else if (file->mediaType == MediaTypeUnknown && (url || fs::is_regular_file(key, error))) {
        analyzeMediaFile(key, *file);
        database.updateMediaFile(*file);
    }
    return file;
}

// The records of the sources, and where the items of the source to start with begin.
struct Records {
    std::vector<std::shared_ptr<MediaFile>> files;
    std::size_t current = 0;
};

// A playlist or CUE sheet stands for the songs it names, as when it is chosen in the file
// manager; one that names none stays, to be reported as not playable.
Records makeRecords(const PlayOptions& options, Database& database,
                    const std::string& libraryIndex) {
    const RecordLookup lookup = [&](const std::string& path) {
        return makeRecord(path, database, libraryIndex);
    };
    Records records;
    for (std::size_t i = 0; i < options.sources.size(); ++i) {
        if (i == static_cast<std::size_t>(options.current)) {
            records.current = records.files.size();
        }
        auto file = makeRecord(options.sources[i], database, libraryIndex);
        if (file->mediaType == MediaTypePlaylist) {
            if (const auto request = playRequestForItem(file, {}, lookup)) {
                records.files.insert(records.files.end(), request->files.begin(),
                                     request->files.end());
                continue;
            }
        }
        records.files.push_back(file);
    }
    return records;
}

// Repeat and shuffle as the file manager chooses them: the preferences for songs, off for
// anything else; the options win.
std::shared_ptr<PlayList> makePlayList(const Records& records, const PlayOptions& options) {
    const auto& files = records.files;
    const auto& current = files[records.current];
    const bool audio = current->mediaType == MediaTypeAudio;
    const int repeat =
        options.repeat.value_or(audio ? Defaults::integer(kRepeatModePreference, 0) : 0);
    const bool shuffle =
        options.shuffle.value_or(audio && Defaults::boolean(kRandomShufflePreference, false));
    // Addresses are never on disk: only files are checked for having gone.
    auto exists = [](const std::string& path) {
        std::error_code error;
        return isUrl(path) || fs::exists(path, error);
    };
    return std::make_shared<PlayList>(files, current, repeat, shuffle, true, PlayList::Random{},
                                      exists);
}

// The picture clock of the system player that plays now, or none.
class SystemClock {
  public:
    void set(std::shared_ptr<const AVMediaPlayer::PictureClock> clock) {
        std::lock_guard guard(lock_);
        clock_ = std::move(clock);
    }
    int64_t now() {
        std::lock_guard guard(lock_);
        return clock_ ? clock_->load() : 0;
    }

  private:
    std::mutex lock_;
    std::shared_ptr<const AVMediaPlayer::PictureClock> clock_;
};

const char* stateName(int state) {
    switch (state) {
        case 0:
            return "Playing";
        case 1:
            return "Paused";
        default:
            return "Finished";
    }
}

// What the command does with the session's events: the status line, the event log, the alert
// texts on standard error, and the end of the command.
class CommandListener : public PlayerSessionListener {
  public:
    CommandListener(StatusLine& status, PlayEventLog* events, std::size_t items)
        : status_(status), events_(events), items_(items) {}

    void setSession(PlayerSession* session) { session_ = session; }
    bool playedAnything() const { return played_; }

    void fileLoaded(const MediaFile& file, int index, double duration) override {
        failuresInARow_ = 0;
        played_ = true;
        status_.setDuration(duration);
        status_.setPosition(0);
        forward([&](auto& log) { log.fileLoaded(file, index, duration); });
    }
    void loadFailed(const MediaFile& file, const std::string& alertText) override {
        std::cerr << alertText << std::endl;
        forward([&](auto& log) { log.loadFailed(file, alertText); });
        // The command has nobody to dismiss the alert: it goes on with the next item, unless
        // every item has failed in a row.
        if (++failuresInARow_ >= items_) {
            runOnMain([session = session_] { session->dismiss(false); });
        } else {
            runOnMain([session = session_] { session->nextTrack(); });
        }
    }
    void stateChanged(int state) override {
        status_.setState(stateName(state));
        forward([&](auto& log) { log.stateChanged(state); });
    }
    void positionChanged(double position) override { status_.setPosition(position); }
    void positionSaved(const MediaFile& file) override {
        forward([&](auto& log) { log.positionSaved(file); });
    }
    void previewSaved(const MediaFile& file) override {
        forward([&](auto& log) { log.previewSaved(file); });
    }
    void playlistFinished() override {
        forward([&](auto& log) { log.playlistFinished(); });
    }
    void dismiss() override { QCoreApplication::exit(played_ ? 0 : 1); }

  private:
    template <typename Call>
    void forward(Call call) {
        if (events_) {
            call(*events_);
        }
    }

    StatusLine& status_;
    PlayEventLog* events_;
    const std::size_t items_;
    PlayerSession* session_ = nullptr;
    std::size_t failuresInARow_ = 0;
    bool played_ = false;
};

// `--list-subs`: the subtitle streams of the item to start with.
int listSubtitles(const std::string& source) {
    MediaController controller(source, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const SubtitleTracks subtitles;
    if (!controller.isOpened() || !controller.load(&subtitles)) {
        return 1;
    }
    for (const auto& stream : controller.subtitleStreams()) {
        std::cout << stream->name() << '\n';
    }
    return 0;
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
        return listSubtitles(isUrl(first) ? first : fs::absolute(first).string());
    }
    const bool window =
        options->videoOut == "window" || (options->videoOut.empty() && hasDisplay());

    int argc = 1;
    char name[] = "lorvane";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (window) {
        auto widgets = std::make_unique<QApplication>(argc, argv);
        theme::apply(*widgets);
        application = std::move(widgets);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }

    const Paths paths(options->home);
    std::error_code folderError;
    fs::create_directories(paths.library(), folderError);
    auto database = std::make_shared<Database>(paths.database());
    const std::string libraryIndex = DeviceLibraryIndex::pathNextTo(paths.database());
    const auto records = makeRecords(*options, *database, libraryIndex);
    const auto& files = records.files;

    std::shared_ptr<AudioGraph> graph;
    WavAudioSink* wavSink = nullptr;
    std::unique_ptr<PlayEventLog> events;
    try {
        auto sink = makeSink(options->audioOut);
        wavSink = dynamic_cast<WavAudioSink*>(sink.get());
        graph = std::make_shared<AudioGraph>(std::move(sink));
        if (!options->events.empty()) {
            events = std::make_unique<PlayEventLog>(options->events);
        }
    } catch (const std::exception& failure) {
        std::cerr << "lorvane play: " << failure.what() << std::endl;
        return 1;
    }

    // The engine playing now, for the logs' clocks; read on that engine's own threads.
    std::atomic<MediaController*> engine = nullptr;
    // The system player's picture clock while it plays; read on its streaming threads.
    SystemClock systemClock;
    auto pictureClock = [&engine, &systemClock] {
        const auto* playing = engine.load();
        return playing ? playing->presentedPictureNanoseconds() : systemClock.now();
    };
    std::shared_ptr<GLVideoRender> surface;
    std::shared_ptr<VideoRender> video = std::make_shared<NullVideoRender>();
    if (window) {
        surface = std::make_shared<GLVideoRender>(960, 540);
        video = surface;
    }
    std::shared_ptr<PresentLog> presentLog;
    if (!options->syncLog.empty()) {
        presentLog = std::make_shared<PresentLog>(video);
        // The system player tells no audio clock: its pictures stand in.
        presentLog->setClocks(pictureClock, [&engine, &systemClock] {
            auto* playing = engine.load();
            return playing ? playing->audioPlayingNanoseconds() : systemClock.now();
        });
        video = presentLog;
    }
    auto windowSubtitles = std::make_shared<ForwardingSubtitleRender>();
    std::shared_ptr<SubtitleRender> subtitles = std::make_shared<NullSubtitleRender>();
    if (window) {
        subtitles = windowSubtitles;
    }
    std::shared_ptr<SubtitleLog> subtitleLog;
    if (!options->subtitleLog.empty()) {
        subtitleLog = std::make_shared<SubtitleLog>(subtitles, pictureClock);
        subtitles = subtitleLog;
    }
    auto outputs =
        std::make_shared<CommandOutputs>(graph, wavSink, video, surface, subtitles, options->gains);
    outputs->setSoundHeard(options->audioOut == "device");

    StatusLine status;
    CommandListener listener(status, events.get(), files.size());
    auto backends = [&](const MediaFile& file) -> std::shared_ptr<MediaPlayerProtocol> {
        // Only the engine writes WAV files.
        const bool system =
            options->backend == "system" ||
            (options->backend == "auto" && !wavSink &&
             chooseBackend(file, Defaults::boolean(kHardwareAccelerationPreference, true)).system);
        auto resolver = [libraryIndex](const std::string& key) {
            return resolveDeviceLibraryKey(key, libraryIndex);
        };
        if (system) {
            auto player = AVMediaPlayer::create(outputs);
            player->setSourceResolver(resolver);
            systemClock.set(player->pictureClock());
            return player;
        }
        systemClock.set(nullptr);
        auto player = MediaPlayer::create(outputs);
        player->setSourceResolver(resolver);
        player->setEngineObserver([&engine](MediaController* controller) { engine = controller; });
        return std::static_pointer_cast<MediaPlayerProtocol>(player);
    };
    auto prepare = [&](PlayerSession& session) {
        session.addListener(&listener);
        listener.setSession(&session);
        if (options->start) {
            session.setStartPosition(*options->start);
        }
        if (options->subtitle) {
            session.setSubtitleStreamOverride(*options->subtitle);
        }
    };

    // With a display the list plays on the player screen; without one, headless.
    std::unique_ptr<PlayerSession> headless;
    std::unique_ptr<MprisService> remoteControl;
    std::unique_ptr<MediaPlayerController> screen;
    PlayerSession* session = nullptr;
    if (window) {
        MediaPlayerController::Environment environment;
        environment.backends = backends;
        environment.database = database;
        environment.createVideoView = [&](QWidget* parent) {
            return makePlayerVideoView(surface, *windowSubtitles, parent);
        };
        screen = std::make_unique<MediaPlayerController>(std::move(environment));
        screen->setWindowTitle(QString::fromStdString(first));
        screen->resize(960, 600);
        screen->show();
        screen->present(makePlayList(records, *options), prepare);
        session = screen->session();
    } else {
        headless = std::make_unique<PlayerSession>(makePlayList(records, *options), backends,
                                                   database, nullptr);
        prepare(*headless);
        session = headless.get();
        // Media keys and the desktop's "now playing" panel reach the session here, when there
        // is a session bus; without one the command plays all the same.
        remoteControl = std::make_unique<MprisService>(*session);
        remoteControl->publish();
    }

    // --quit-after: leave as the back button does, with a picture of the window first.
    QTimer quitTimer;
    quitTimer.setSingleShot(true);
    int screenshotFailed = 0;
    if (options->quitAfter) {
        QObject::connect(&quitTimer, &QTimer::timeout, [&] {
            if (!options->screenshot.empty()) {
                const QImage picture = screen ? screen->window()->grab().toImage() : QImage();
                if (picture.isNull() ||
                    !picture.save(QString::fromStdString(options->screenshot))) {
                    std::cerr << "lorvane play: cannot write " << options->screenshot << std::endl;
                    screenshotFailed = 1;
                }
            }
            session->dismiss();
        });
        quitTimer.start(static_cast<int>(*options->quitAfter * 1000));
    }

    if (::pipe(signalPipe) != 0) {
        std::perror("lorvane play: pipe");
        return 1;
    }
    // Ctrl-C and SIGTERM leave the way the player's back action does: position and preview kept.
    int signalled = 0;
    QSocketNotifier interrupted(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&interrupted, &QSocketNotifier::activated, [&] {
        char number = 0;
        [[maybe_unused]] auto read = ::read(signalPipe[0], &number, 1);
        signalled = number;
        session->dismiss();
    });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    if (headless) {
        headless->start();
    }
    int exitCode = QCoreApplication::exec();
    if (!session->isDismissed()) {
        session->dismiss();
    }
    // The previews under way are stored before the database goes.
    session->finishPendingWork();
    if (screenshotFailed && exitCode == 0) {
        exitCode = 1;
    }
    if (signalled) {
        exitCode = 128 + signalled;
    }
    if (presentLog && !presentLog->writeCsv(options->syncLog)) {
        std::cerr << "lorvane play: cannot write " << options->syncLog << std::endl;
        exitCode = exitCode == 0 ? 1 : exitCode;
    }
    if (subtitleLog && !subtitleLog->writeCsv(options->subtitleLog)) {
        std::cerr << "lorvane play: cannot write " << options->subtitleLog << std::endl;
        exitCode = exitCode == 0 ? 1 : exitCode;
    }
    return exitCode;
}

}  // namespace lorvane
