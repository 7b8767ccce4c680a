#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>

#include "backends/playback_parameters.h"

namespace lorvane {

// One line above the picture that says what a key just changed where nothing else shows it
// (speed, delays, volume, the loop), for a moment and then gone.
class OnScreenLine : public QLabel {
  public:
    static constexpr int kShownMilliseconds = 1500;

    explicit OnScreenLine(QWidget* parent);

    // Shows `text`, replacing what is shown, for the next moment.
    void say(const QString& text);
    // In the upper part of the parent, centred.
    void place();

  private:
    QTimer timer_;
};

// What changed from `before` to `now`, as the line says it; empty when nothing it tells of.
QString parameterChangeText(const PlaybackParameters& before, const PlaybackParameters& now);

}  // namespace lorvane
