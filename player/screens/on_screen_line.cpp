/*
 * Puts a change of playback parameters into words and shows short texts over the player for a
 * moment. parameterChangeText compares two states and words the first difference it finds; say
 * shows a text, centres the label in its parent and starts the timer that hides it. The two are
 * independent, so the caller passes the text from one to the other.
 */
#include "player/screens/on_screen_line.h"

#include <cmath>

#include <QPalette>

#include "platform/theme.h"
#include "player/screens/screen_text.h"

namespace lorvane {
namespace {

// "+50 ms", "−1.25 s", "0 ms".
QString delayText(double seconds) {
    // Rounded to whole milliseconds before the sign is chosen, so a tiny remainder near zero reads
    // as 0 without a sign.
    const long long ms = std::llround(seconds * 1000);
    const QString sign = ms > 0 ? QStringLiteral("+") : ms < 0 ? QStringLiteral("\u2212") : "";
    if (std::llabs(ms) >= 10'000) {
        return sign + QString::number(std::llabs(ms) / 1000.0, 'f', 2) + " s";
    }
    return sign + QString::number(std::llabs(ms)) + " ms";
}

QString loopText(const PlaybackParameters& now) {
    // An end without a start falls through to the last case and reads as cleared.
    if (now.loopStart && now.loopEnd) {
        return screenText("Loop from A to B");
    }
    if (now.loopStart) {
        return screenText("Loop start A set");
    }
    return screenText("Loop cleared");
}

}  // namespace

OnScreenLine::OnScreenLine(QWidget* parent) : QLabel(parent) {
    setObjectName("onScreenLine");
    setAccessibleName(screenText("Playback change"));
    setAutoFillBackground(true);
    setMargin(10);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, theme::kSurface);
    colours.setColor(QPalette::WindowText, theme::kText);
    setPalette(colours);
    QFont larger = font();
    larger.setPointSizeF(larger.pointSizeF() * 1.3);
    setFont(larger);
    // Stays hidden until the first say.
    hide();
    timer_.setSingleShot(true);
    timer_.setInterval(kShownMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
}

void OnScreenLine::say(const QString& text) {
    setText(text);
    // Placed after the text is set, as the width and with it the centring depend on the text.
    place();
    show();
    raise();
    // Restarts a running timer, so quick successive changes keep the line up and each text gets
    // the full time.
    timer_.start();
}

void OnScreenLine::place() {
    if (!parentWidget()) {
        return;
    }
    adjustSize();
    // Below the top bar while the controls show.
    move((parentWidget()->width() - width()) / 2, parentWidget()->height() / 6);
}

QString parameterChangeText(const PlaybackParameters& before, const PlaybackParameters& now) {
    // The order of the checks is the priority: when speed and volume change together, the speed is
    // told and the volume is not.
    if (now.speed != before.speed) {
        return screenText("Speed %1\u00d7").arg(now.speed, 0, 'f', 2);
    }
    if (now.audioDelay != before.audioDelay) {
        return screenText("Audio delay %1").arg(delayText(now.audioDelay));
    }
    if (now.subtitleDelay != before.subtitleDelay) {
        return screenText("Subtitle delay %1").arg(delayText(now.subtitleDelay));
    }
    if (now.volume != before.volume) {
        return screenText("Volume %1 %").arg(std::lround(now.volume * 100));
    }
    if (now.loopStart != before.loopStart || now.loopEnd != before.loopEnd) {
        return loopText(now);
    }
    return {};
}

}  // namespace lorvane
