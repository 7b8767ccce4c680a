/*
 * Restores a window's place from the preferences and keeps the stored place up to date. The
 * constructor places the window first and then starts to watch it. Move, resize and state events
 * lead to save(), which notes the place in memory and restarts a timer; write() stores it when the
 * timer runs out, or at once when the window closes or the application quits with a write still
 * waiting.
 */
#include "app/window_geometry.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/defaults.h"

namespace lorvane {

namespace {

// x, y, width and height of the inside of the window, then 1 when maximised.
constexpr char kGeometryKey[] = "WindowGeometryPreference";

// The screen whose available area holds most of `rect`; the primary one when none does.
const QScreen* screenFor(const QRect& rect) {
    const QScreen* best = QGuiApplication::primaryScreen();
    // Starting from zero means a screen that shares no area with `rect` cannot replace the primary
    // one. The result is null when there is no screen at all.
    long long most = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(rect);
        const long long area = static_cast<long long>(common.width()) * common.height();
        if (area > most) {
            most = area;
            best = screen;
        }
    }
    return best;
}

}  // namespace

WindowGeometry::WindowGeometry(QWidget* window, QSize firstSize)
    : QObject(window), window_(window) {
    restore(firstSize);
    settle_.setSingleShot(true);
    settle_.setInterval(400);
    connect(&settle_, &QTimer::timeout, this, &WindowGeometry::write);
    if (auto* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            // A running timer means a noted place has not been stored yet; without one there is
            // nothing to write.
            if (settle_.isActive()) {
                settle_.stop();
                write();
            }
        });
    }
    window->installEventFilter(this);
}

// Shrinks before it moves, since a rectangle wider than the area would give clamp an upper bound
// below its lower one. With an area 1000 wide from 0, a window 300 wide at 900 moves to 700.
QRect WindowGeometry::fitted(QRect wanted, const QRect& available) {
    wanted.setWidth(std::min(wanted.width(), available.width()));
    wanted.setHeight(std::min(wanted.height(), available.height()));
    wanted.moveLeft(std::clamp(wanted.left(), available.left(),
                               available.left() + available.width() - wanted.width()));
    wanted.moveTop(std::clamp(wanted.top(), available.top(),
                              available.top() + available.height() - wanted.height()));
    return wanted;
}

void WindowGeometry::restore(QSize firstSize) {
    const auto stored = Defaults::numberList(kGeometryKey);
    bool maximised = false;
    QRect wanted;
    // A list of another length, or one without a positive width and height, counts as nothing
    // stored.
    if (stored && stored->size() == 5 && (*stored)[2] > 0 && (*stored)[3] > 0) {
        const auto& v = *stored;
        wanted = QRect(static_cast<int>(std::lround(v[0])), static_cast<int>(std::lround(v[1])),
                       static_cast<int>(std::lround(v[2])), static_cast<int>(std::lround(v[3])));
        maximised = v[4] != 0;
    }
    const QScreen* screen = wanted.isValid() ? screenFor(wanted) : QGuiApplication::primaryScreen();
    if (!screen) {
        window_->resize(firstSize);
        return;
    }
    const QRect available = screen->availableGeometry();
    if (!wanted.isValid() || !available.intersects(wanted)) {
        // The first start, or a screen that has gone: centred, a margin left around it.
        const QSize room = available.size() * 0.9;
        // Each dimension is limited on its own: 1200x800 in an area of 1000x700 has room for
        // 900x630 and takes that size.
        wanted = QRect(QPoint(), firstSize.boundedTo(room));
        wanted.moveCenter(available.center());
    }
    // A place partly off the screen is brought in with room for the window manager's frame,
    // which is not known before the window shows.
    normal_ =
        available.contains(wanted) ? wanted : fitted(wanted, available.adjusted(8, 32, -8, -8));
    // The normal geometry is set before the maximised state, so that the window has a place to
    // return to when it leaves that state.
    window_->setGeometry(normal_);
    if (maximised) {
        window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
    }
}

bool WindowGeometry::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
        event->type() == QEvent::WindowStateChange) {
        save();
    } else if (event->type() == QEvent::Close && settle_.isActive()) {
        settle_.stop();
        write();
    }
    return QObject::eventFilter(watched, event);
}

// Ignores hidden, minimised and full-screen windows, so the last useful place stays noted.
void WindowGeometry::save() {
    if (!window_->isVisible()) {
        return;
    }
    const Qt::WindowStates state = window_->windowState();
    if (state & (Qt::WindowFullScreen | Qt::WindowMinimized)) {
        return;
    }
    maximised_ = state & Qt::WindowMaximized;
    // While maximised only the flag changes; `normal_` keeps the place from before.
    if (!maximised_) {
        normal_ = window_->geometry();
    }
    // Starting a running timer begins its 400 ms again, so a continuous drag causes no write until
    // it pauses.
    settle_.start();
}

// The order of the five numbers must match what restore() reads.
void WindowGeometry::write() {
    Defaults::setNumberList(
        kGeometryKey, {static_cast<double>(normal_.x()), static_cast<double>(normal_.y()),
                       static_cast<double>(normal_.width()), static_cast<double>(normal_.height()),
                       maximised_ ? 1.0 : 0.0});
}

}  // namespace lorvane
