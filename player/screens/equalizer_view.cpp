/*
 * Builds a pane of ten gain sliders under a bar with a reset button, the preset's name and a
 * presets button, and keeps the stored gains in step with the sliders. The constructor fills the
 * sliders from the store. After that a moved slider and updateGains() both end in
 * updateEqualizerSettings(), which names the matching preset, stores the gains and then calls
 * onGainsChanged, so a listener that reads the store finds the new values.
 */
#include "player/screens/equalizer_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/defaults.h"
#include "platform/preference_keys.h"
#include "platform/theme.h"
#include "player/screens/equalizer_slider_view.h"
#include "player/screens/screen_text.h"
#include "player/screens/selection_rows.h"

namespace lorvane {

namespace {

const char* const kGainsKey = kEqualizerGainsPreference;

QPushButton* barButton(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(screenText(text), parent);
    button->setObjectName(name);
    button->setAccessibleName(button->text());
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

EqualizerView::EqualizerView(QWidget* parent) : QWidget(parent), presetLabel_(new QLabel(this)) {
    setObjectName("equalizerView");
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, theme::kSurface);
    setPalette(colours);

    auto* reset = barButton("Reset", "equalizerResetButton", this);
    auto* presets = barButton("Presets", "equalizerPresetsButton", this);
    presetLabel_->setObjectName("equalizerPresetLabel");
    presetLabel_->setAlignment(Qt::AlignCenter);
    QFont bold = presetLabel_->font();
    bold.setBold(true);
    presetLabel_->setFont(bold);
    QPalette accent = presetLabel_->palette();
    accent.setColor(QPalette::WindowText, theme::kAccent);
    presetLabel_->setPalette(accent);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(20);
    bar->addWidget(reset, 1);
    bar->addWidget(presetLabel_, 1);
    bar->addWidget(presets, 1);

    auto* bands = new QHBoxLayout;
    bands->setSpacing(0);
    const auto stored = storedGains();
    int band = 0;
    // The number of frequencies has to equal kBands: stored has exactly that many entries and is
    // indexed once for each column.
    for (const char* frequency : {"31", "64", "125", "250", "500", "1K", "2K", "4K", "8K", "16K"}) {
        auto* column = new EqualizerSliderView(frequency, this);
        // setGain() is silent, so loading neither writes the gains back nor announces them.
        column->setGain(stored[static_cast<std::size_t>(band++)]);
        column->onChanged = [this] { updateEqualizerSettings(); };
        // Stretches go between columns only: ten bands get nine, which leaves the outer two at the
        // edges.
        if (!sliders_.empty()) {
            bands->addStretch(1);
        }
        bands->addWidget(column);
        sliders_.push_back(column);
    }

    // Has to follow the loop, since the preset is found from the sliders' gains.
    showActivePreset();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addLayout(bar);
    layout->addLayout(bands, 1);

    connect(reset, &QPushButton::clicked, this,
            [this] { updateGains(std::vector<float>(kBands, 0.0f)); });
    connect(presets, &QPushButton::clicked, this, [this] {
        if (onShowPresets) {
            onShowPresets();
        }
    });
}

std::vector<float> EqualizerView::storedGains() {
    auto gains = Defaults::floatList(kGainsKey).value_or(std::vector<float>{});
    // With nothing stored, the empty list grows to ten zeros.
    gains.resize(kBands, 0.0f);
    return gains;
}

std::vector<float> EqualizerView::gains() const {
    std::vector<float> gains;
    for (const auto* column : sliders_) {
        gains.push_back(column->gain());
    }
    return gains;
}

// Missing entries count as 0 and surplus ones are passed over. What is stored afterwards is read
// back from the sliders, so 25.0 ends as 20.0 and 1.26 as 1.3.
void EqualizerView::updateGains(const std::vector<float>& gains) {
    for (std::size_t band = 0; band < sliders_.size(); ++band) {
        sliders_[band]->setGain(band < gains.size() ? gains[band] : 0.0f);
    }
    updateEqualizerSettings();
}

QString EqualizerView::activePresetTitle() const {
    return presetLabel_->text();
}

void EqualizerView::showActivePreset() {
    const auto presets = sortedPresets();
    // The result is an index into this same sorted list, and a negative one means that no preset
    // matches.
    const int active = matchingPreset(presets, gains());
    const QString title =
        active >= 0 ? presetTitle(presets[static_cast<std::size_t>(active)]) : screenText("Custom");
    presetLabel_->setText(title);
    presetLabel_->setAccessibleName(screenText("Preset: %1").arg(title));
}

void EqualizerView::updateEqualizerSettings() {
    showActivePreset();
    Defaults::setFloatList(kGainsKey, gains());
    if (onGainsChanged) {
        onGainsChanged();
    }
}

}  // namespace lorvane
