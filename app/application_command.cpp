/*
 * Runs the application from its arguments to its exit status. File names are made absolute and
 * offered to an instance already running for the same home; if none takes them, the display is
 * checked and the QApplication and the delegate are built. The window is launched before this
 * process starts to listen for later launches, and then the event loop runs. Once it ends,
 * background work is finished before the status is returned.
 */
#include "app/application_command.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <QApplication>
#include <QTimer>

#include "app/app_delegate.h"
#include "app/command_line.h"
#include "app/single_instance.h"
#include "app/stop_signals.h"
#include "platform/images.h"
#include "platform/paths.h"
#include "platform/root_view_controller.h"
#include "platform/theme.h"

namespace lorvane {

namespace {

bool hasDisplay() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as unset.
        return value && *value;
    };
    // QT_QPA_PLATFORM counts as well, because it can choose a Qt platform such as "offscreen" that
    // needs no display server.
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

}  // namespace

int applicationCommand(const std::vector<std::string>& arguments) {
    CommandLine line({}, "[--home DIR] [--screenshot PNG] [FILE...]",
                     "Opens the application, and the files given in it.");
    line.homeOption().option("screenshot", "PNG", "save the first window as a PNG");
    if (const auto status = line.parse(arguments, std::cout)) {
        return *status;
    }
    const std::string home = line.home();
    const std::string screenshot = line.value("screenshot");
    std::vector<std::string> files = line.positional();
    for (auto& file : files) {
        // The receiving instance may have another working directory, so a relative name would mean
        // a different file there. Started in /music, "clips/../a.mp3" becomes "/music/a.mp3".
        file = std::filesystem::absolute(file).lexically_normal().string();
    }

    const Paths paths(home);
    const QString instanceName = SingleInstance::serverName(paths.home());
    // A running instance takes the files (or is just brought up) and this launch is over.
    if (SingleInstance::handOver(instanceName, files, 3000)) {
        return 0;
    }
    // Checked after the hand-over, so that a launch without a display can still pass its files on,
    // and before the QApplication, whose constructor aborts the process when it finds no usable
    // platform.
    if (!hasDisplay()) {
        std::cerr << "lorvane: no display to open the application on (DISPLAY and WAYLAND_DISPLAY"
                     " are unset); see 'lorvane play' and 'lorvane serve' for use without one"
                  << std::endl;
        return 1;
    }

    // QApplication keeps references to argc and argv, so they must outlive it. It is given just
    // the program's name, which keeps Qt from reading the command's own options.
    int argc = 1;
    char name[] = "lorvane";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lorvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lorvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("lorvane"));
    QApplication::setWindowIcon(images::icon(QStringLiteral("AppIcon")));
    theme::apply(application);

    // Declared after the QApplication and so destroyed before it, as the widgets it owns need.
    AppDelegate delegate(paths);
    // A stop signal is a quit: the player's place is kept and the exit is clean. Taken before
    // the window shows, so that no signal finds the default action.
    StopSignals stopSignals([&delegate] { delegate.quit(); });
    delegate.launch();
    if (!screenshot.empty()) {
        // Once the window has been laid out: the picture of what the user sees first.
        QTimer::singleShot(0, [&delegate, screenshot] {
            if (!delegate.window()->grab().save(QString::fromStdString(screenshot))) {
                std::cerr << "lorvane: cannot write " << screenshot << std::endl;
            }
        });
    }

    // Declared after the delegate, so the socket closes before the delegate that its handler
    // refers to is gone.
    SingleInstance instance;
    if (!instance.listen(instanceName)) {
        std::cerr << "lorvane: cannot take the instance socket " << instanceName.toStdString()
                  << "; files from later launches will not arrive" << std::endl;
    }
    QObject::connect(&instance, &SingleInstance::filesReceived,
                     [&delegate](const std::vector<std::string>& received) {
                         if (QWidget* window = delegate.window()) {
                             window->showNormal();
                             window->raise();
                             window->activateWindow();
                         }
                         // A later launch without files sends an empty list, which just brings the
                         // window to the front.
                         if (!received.empty()) {
                             delegate.openMediaFile(received.front());
                         }
                     });
    if (!files.empty()) {
        delegate.openMediaFile(files.front());
    }
    const int exitCode = QApplication::exec();
    // Runs while the QApplication still exists, because it delivers the events still posted to the
    // main thread.
    delegate.finishQuitting();
    return exitCode;
}

}  // namespace lorvane
