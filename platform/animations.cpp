#include "platform/animations.h"

#include <memory>

#include <QAbstractAnimation>
#include <QPropertyAnimation>

namespace lorvane::animations {

bool enabled() {
    return qEnvironmentVariable("LORVANE_ANIMATIONS") != QLatin1String("0");
}

void run(QPropertyAnimation* animation, std::function<void(bool finished)> completion) {
    // Whichever of "finished" and "destroyed" comes first reports; the other finds it empty.
    auto once = std::make_shared<std::function<void(bool)>>(std::move(completion));
    auto report = [once](bool finished) {
        auto call = std::move(*once);
        *once = nullptr;
        if (call) {
            call(finished);
        }
    };
    if (!enabled()) {
        if (QObject* target = animation->targetObject()) {
            target->setProperty(animation->propertyName().constData(), animation->endValue());
        }
        delete animation;
        report(true);
        return;
    }
    QObject::connect(animation, &QAbstractAnimation::finished, [report] { report(true); });
    QObject::connect(animation, &QObject::destroyed, [report] { report(false); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void interrupt(QPropertyAnimation* animation) {
    if (animation && animation->state() != QAbstractAnimation::Stopped) {
        animation->stop();
        delete animation;
    }
}

}  // namespace lorvane::animations
