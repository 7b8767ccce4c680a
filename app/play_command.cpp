#include "app/play_command.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>

#include "app/play_options.h"
#include "app/play_window.h"
#include "app/time_text.h"
#include "engine/format_context.h"
#include "engine/media_controller.h"
#include "engine/media_stream.h"
#include "engine/subtitle_stream.h"
#include "output/audio_graph.h"
#include "output/gl_video_render.h"
#include "output/null_audio_sink.h"
#include "output/null_video_render.h"
#include "output/present_log.h"
#include "output/sdl_audio_sink.h"
#include "output/wav_audio_sink.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "subtitles/null_subtitle_render.h"
#include "subtitles/subtitle_log.h"
#include "subtitles/view_subtitle_render.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lorvane {

namespace {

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

// One line on a terminal, rewritten in place; nothing when the output is not a terminal.
class StatusLine {
  public:
    explicit StatusLine(double duration) : duration_(duration), enabled_(::isatty(STDOUT_FILENO)) {}
    ~StatusLine() {
        if (enabled_ && shown_) {
            std::fputs("\n", stdout);
        }
    }
    void show(double fraction, const char* state) {
        if (!enabled_) {
            return;
        }
        const double elapsed = std::isfinite(fraction) ? fraction * duration_ : 0;
        std::printf("\r\033[K%s / %s  %s", timeText(elapsed).c_str(), timeText(duration_).c_str(),
                    state);
        std::fflush(stdout);
        shown_ = true;
    }

  private:
    const double duration_;
    const bool enabled_;
    bool shown_ = false;
};

const char* stateName(MediaController::State state) {
    switch (state) {
        case MediaController::Playing:
            return "Playing";
        case MediaController::Paused:
            return "Paused";
        default:
            return "Finished";
    }
}

// Passes subtitles on to a render that is set later (the window's), or drops them until then.
class ForwardingSubtitleRender : public SubtitleRender {
  public:
    void setNext(std::shared_ptr<SubtitleRender> next) {
        std::lock_guard guard(lock_);
        next_ = std::move(next);
    }
    void setText(const std::string& text) override {
        if (auto next = current()) {
            next->setText(text);
        }
    }
    void show() override {
        if (auto next = current()) {
            next->show();
        }
    }
    void hide() override {
        if (auto next = current()) {
            next->hide();
        }
    }

  private:
    std::shared_ptr<SubtitleRender> current() {
        std::lock_guard guard(lock_);
        return next_;
    }
    std::mutex lock_;
    std::shared_ptr<SubtitleRender> next_;
};

bool hasDisplay() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// What the keys of the window do to the engine, on the main thread.
class WindowControls {
  public:
    WindowControls(std::shared_ptr<MediaController> controller,
                   std::shared_ptr<GLVideoRender> render, double duration)
        : controller_(std::move(controller)), render_(std::move(render)), duration_(duration) {}

    void togglePause() {
        if (controller_->state() == MediaController::Playing) {
            controller_->pause();
        } else {
            controller_->play();
        }
    }
    // Pause, move, play again: the state reports of this belong to the move, not to the user.
    void skip(double seconds) {
        if (duration_ <= 0) {
            return;
        }
        const bool playing = controller_->state() == MediaController::Playing;
        if (playing) {
            ignoredStates_ += 2;
            controller_->pause();
        }
        const double now = controller_->position() * duration_;
        controller_->seekFrame(std::clamp((now + seconds) / duration_, 0.0, 1.0));
        if (playing) {
            controller_->play();
        }
    }
    void toggleFill() {
        render_->setFill(!render_->isFill());
        controller_->redraw();
    }
    void resized() { controller_->redraw(); }
    // True when a state report is one of a move's own.
    bool ignoreState() {
        if (ignoredStates_ == 0) {
            return false;
        }
        --ignoredStates_;
        return true;
    }

  private:
    std::shared_ptr<MediaController> controller_;
    std::shared_ptr<GLVideoRender> render_;
    double duration_;
    int ignoredStates_ = 0;
};

}  // namespace

int playCommand(const std::vector<std::string>& arguments) {
    std::string error;
    const auto options = PlayOptions::parse(arguments, error);
    if (!options) {
        std::cerr << "lorvane play: " << error << std::endl;
        return 2;
    }
    const std::vector<float> gains = options->gains.value_or(
        Defaults::floatList("EqualizerGainsPreference").value_or(std::vector<float>(10, 0.0f)));
    const bool window =
        options->videoOut == "window" || (options->videoOut.empty() && hasDisplay());

    int argc = 1;
    char name[] = "lorvane";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (window) {
        application = std::make_unique<QApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }

    std::shared_ptr<AudioGraph> graph;
    WavAudioSink* wavSink = nullptr;
    try {
        auto sink = makeSink(options->audioOut);
        wavSink = dynamic_cast<WavAudioSink*>(sink.get());
        graph = std::make_shared<AudioGraph>(std::move(sink));
    } catch (const std::exception& failure) {
        std::cerr << "lorvane play: " << failure.what() << std::endl;
        return 1;
    }
    graph->setEqualizerGains(gains);

    // The video output: the window's surface or nothing, logged when asked.
    std::shared_ptr<GLVideoRender> surface;
    std::shared_ptr<VideoRender> video;
    if (window) {
        surface = std::make_shared<GLVideoRender>(960, 540);
        video = surface;
    } else {
        video = std::make_shared<NullVideoRender>();
    }
    std::shared_ptr<PresentLog> presentLog;
    if (!options->syncLog.empty()) {
        presentLog = std::make_shared<PresentLog>(video);
        video = presentLog;
    }

    // Subtitles: over the video in the window, nowhere headless; logged when asked. The window's
    // view comes with the window, so the window render is connected once it exists.
    std::shared_ptr<SubtitleRender> subtitles = std::make_shared<NullSubtitleRender>();
    auto windowSubtitles = std::make_shared<ForwardingSubtitleRender>();
    if (window) {
        subtitles = windowSubtitles;
    }
    std::shared_ptr<SubtitleLog> subtitleLog;
    MediaController* engine = nullptr;
    if (!options->subtitleLog.empty()) {
        subtitleLog = std::make_shared<SubtitleLog>(
            subtitles, [&engine] { return engine ? engine->presentedPictureNanoseconds() : 0; });
        subtitles = subtitleLog;
    }

    std::unique_ptr<StatusLine> status;
    std::unique_ptr<WindowControls> controls;
    double lastFraction = 0;
    auto controller = std::make_shared<MediaController>(
        options->source,
        [&](double fraction) {
            runOnMain([&, fraction] {
                lastFraction = fraction;
                status->show(fraction, "Playing");
            });
        },
        [&](MediaController::State state) {
            runOnMain([&, state] {
                if (controls && controls->ignoreState()) {
                    return;
                }
                if (state == MediaController::Finished) {
                    lastFraction = 1.0;
                }
                status->show(lastFraction, stateName(state));
                if (state == MediaController::Finished) {
                    QCoreApplication::exit(0);
                }
            });
        },
        [](const std::string& line) { std::cerr << line << std::endl; }, graph, video, subtitles);
    engine = controller.get();
    if (!controller->isOpened()) {
        return 1;  // the engine has said why
    }
    if (!controller->load()) {
        std::cerr << "lorvane play: nothing playable in " << options->source << std::endl;
        return 1;
    }
    if (wavSink) {
        // Written as fast as decoded when there is only sound; at the pictures' pace otherwise.
        wavSink->setRealTime(controller->videoStream() != nullptr);
    }
    if (options->listSubtitles) {
        for (const auto& stream : controller->subtitleStreams()) {
            std::cout << stream->name() << '\n';
        }
        return 0;
    }
    if (options->subtitle) {
        const auto count = static_cast<int>(controller->subtitleStreams().size());
        if (*options->subtitle >= count) {
            std::cerr << "lorvane play: no subtitle stream " << *options->subtitle << " (there are "
                      << count << ")" << std::endl;
            return 2;
        }
        controller->setSubtitleStream(*options->subtitle);
    }
    if (presentLog) {
        presentLog->setClocks([engine] { return engine->presentedPictureNanoseconds(); },
                              [engine] { return engine->audioPlayingNanoseconds(); });
    }
    const double duration =
        containerDuration(controller->formatContext()->context()->duration) / 1e9;
    status = std::make_unique<StatusLine>(duration);

    std::unique_ptr<PlayWindow> playWindow;
    if (window && controller->videoStream()) {
        controls = std::make_unique<WindowControls>(controller, surface, duration);
        playWindow = std::make_unique<PlayWindow>(
            surface,
            PlayWindow::Actions{[&] { controls->togglePause(); },
                                [&](double seconds) { controls->skip(seconds); },
                                [&] { controls->toggleFill(); }, [&] { controls->resized(); },
                                [&] {
                                    controller->pause();
                                    QCoreApplication::exit(0);
                                }});
        windowSubtitles->setNext(std::make_shared<ViewSubtitleRender>(playWindow->subtitleView()));
        playWindow->setWindowTitle(QString::fromStdString(options->source));
        playWindow->show();
    }

    if (::pipe(signalPipe) != 0) {
        std::perror("lorvane play: pipe");
        return 1;
    }
    QSocketNotifier interrupted(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&interrupted, &QSocketNotifier::activated, [&] {
        char number = 0;
        [[maybe_unused]] auto read = ::read(signalPipe[0], &number, 1);
        controller->pause();
        QCoreApplication::exit(128 + number);
    });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    if (options->start) {
        controller->seekFrame(*options->start);
    }
    controller->play();
    int exitCode = QCoreApplication::exec();
    controller->pause();
    playWindow.reset();
    controller.reset();
    status.reset();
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
