#include "app/play_command.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "app/play_options.h"
#include "app/time_text.h"
#include "engine/format_context.h"
#include "engine/media_controller.h"
#include "engine/media_stream.h"
#include "output/audio_graph.h"
#include "output/null_audio_sink.h"
#include "output/sdl_audio_sink.h"
#include "output/wav_audio_sink.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"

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

    int argc = 1;
    char name[] = "lorvane";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    std::shared_ptr<AudioGraph> graph;
    try {
        graph = std::make_shared<AudioGraph>(makeSink(options->audioOut));
    } catch (const std::exception& failure) {
        std::cerr << "lorvane play: " << failure.what() << std::endl;
        return 1;
    }
    graph->setEqualizerGains(gains);

    std::unique_ptr<StatusLine> status;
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
                if (state == MediaController::Finished) {
                    lastFraction = 1.0;
                }
                status->show(lastFraction, stateName(state));
                if (state == MediaController::Finished) {
                    QCoreApplication::exit(0);
                }
            });
        },
        [](const std::string& line) { std::cerr << line << std::endl; }, graph, nullptr, nullptr);
    if (!controller->isOpened()) {
        return 1;  // the engine has said why
    }
    if (!controller->load()) {
        std::cerr << "lorvane play: nothing playable in " << options->source << std::endl;
        return 1;
    }
    if (controller->videoStream()) {
        std::cerr << "lorvane play: " << options->source
                  << " has video, which this build does not show yet" << std::endl;
        return 1;
    }
    status = std::make_unique<StatusLine>(
        containerDuration(controller->formatContext()->context()->duration) / 1e9);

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

    controller->play();
    const int status_code = QCoreApplication::exec();
    controller.reset();
    status.reset();
    return status_code;
}

}  // namespace lorvane
