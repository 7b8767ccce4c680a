#pragma once

#include <functional>
#include <vector>

#include <QWidget>

class QLabel;

namespace lorvane {

class EqualizerSliderView;

// The ten-band equalizer pane. Every change is stored in "EqualizerGainsPreference" at once and
// then announced, so the sound that plays follows the hand. Between its buttons it names the
// preset the sliders are set to, or "Custom".
class EqualizerView : public QWidget {
  public:
    static constexpr int kBands = 10;

    explicit EqualizerView(QWidget* parent = nullptr);

    // A preset's gains: set all ten sliders, then store and announce once.
    void updateGains(const std::vector<float>& gains);
    std::vector<float> gains() const;
    const std::vector<EqualizerSliderView*>& sliders() const { return sliders_; }
    // The preset shown as active: its title, or "Custom".
    QString activePresetTitle() const;

    // The stored gains, always ten: a stored list of another length is cut or padded with zeros.
    static std::vector<float> storedGains();

    // Stored gains changed; the player applies them.
    std::function<void()> onGainsChanged;
    std::function<void()> onShowPresets;

  private:
    void updateEqualizerSettings();
    void showActivePreset();

    std::vector<EqualizerSliderView*> sliders_;
    QLabel* presetLabel_;
};

}  // namespace lorvane
