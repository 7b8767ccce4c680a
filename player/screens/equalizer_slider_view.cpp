/*
 * Shows one gain as a label over a vertical slider that holds it in tenths. A move by the user
 * raises valueChanged, which refreshes the label and then calls onChanged. setGain() blocks that
 * signal and so has to refresh the label itself.
 */
#include "player/screens/equalizer_slider_view.h"

#include <cmath>

#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "player/screens/screen_text.h"

namespace lorvane {

EqualizerSliderView::EqualizerSliderView(const QString& frequency, QWidget* parent)
    : QWidget(parent),
      valueLabel_(new QLabel(this)),
      slider_(new QSlider(Qt::Vertical, this)),
      frequencyLabel_(new QLabel(frequency, this)) {
    setObjectName("equalizerBand" + frequency);
    slider_->setObjectName("equalizerSlider" + frequency);
    // Steps of a tenth: -200 to 200 stand for -20.0 to 20.0, and the slider clamps values outside.
    slider_->setRange(-200, 200);
    slider_->setFocusPolicy(Qt::NoFocus);
    slider_->setAccessibleName(screenText("%1 Hz band").arg(frequency));
    slider_->setToolTip(slider_->accessibleName());
    for (QLabel* label : {valueLabel_, frequencyLabel_}) {
        label->setAlignment(Qt::AlignCenter);
        QFont font = label->font();
        font.setPointSize(9);
        label->setFont(font);
    }
    // Room for a long negative value keeps the column from changing width with the number.
    valueLabel_->setMinimumWidth(valueLabel_->fontMetrics().horizontalAdvance("-20.0") + 4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(valueLabel_);
    layout->addWidget(slider_, 1, Qt::AlignHCenter);
    layout->addWidget(frequencyLabel_);
    connect(slider_, &QSlider::valueChanged, this, [this] {
        refreshLabel();
        if (onChanged) {
            onChanged();
        }
    });
    refreshLabel();
}

void EqualizerSliderView::setGain(float gain) {
    const QSignalBlocker quiet(slider_);
    // Rounds to the nearest step: 3.26 becomes 33 and reads back as 3.3, where a bare cast would
    // give 32.
    slider_->setValue(static_cast<int>(std::round(gain * 10.0f)));
    refreshLabel();
}

float EqualizerSliderView::gain() const {
    // Zero is always +0: a -0.0 would show and be stored with a sign.
    const float gain = static_cast<float>(slider_->value()) / 10.0f;
    return gain == 0.0f ? 0.0f : gain;
}

QString EqualizerSliderView::valueText() const {
    return valueLabel_->text();
}

QString EqualizerSliderView::gainText(float gain) {
    // Zero is normalised here again because callers may pass a -0.0 that did not come from gain().
    return QString::asprintf("% 2.1f", gain == 0.0f ? 0.0 : static_cast<double>(gain));
}

void EqualizerSliderView::refreshLabel() {
    valueLabel_->setText(gainText(gain()));
}

}  // namespace lorvane
