#pragma once

#include <functional>

#include <QWidget>

class QLabel;
class QSlider;

namespace lorvane {

// One band of the equalizer: its gain above, an upright slider from -20 to +20 dB in tenths, and
// the band's frequency below.
class EqualizerSliderView : public QWidget {
  public:
    EqualizerSliderView(const QString& frequency, QWidget* parent = nullptr);

    // Sets the gain without telling anyone; kept to one decimal.
    void setGain(float gain);
    float gain() const;
    QString valueText() const;
    QSlider* slider() const { return slider_; }

    // The user moved the slider.
    std::function<void()> onChanged;

    // The text of a gain: one decimal, a space where a negative value has its sign.
    static QString gainText(float gain);

  private:
    void refreshLabel();

    QLabel* valueLabel_;
    QSlider* slider_;
    QLabel* frequencyLabel_;
};

}  // namespace lorvane
