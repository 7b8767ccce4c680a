/*
 * Shows ten gain sliders under a reset and a presets button, and keeps their values in the stored
 * preferences. The sliders hold the current state: they are filled from the stored gains at
 * construction and read back whenever something changes. A moved slider and a new set of gains
 * from outside both end in the same step, which stores all gains and then tells the owner through
 * a callback.
 */
#include "player/equalizer_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/defaults.h"
#include "platform/theme.h"
#include "player/equalizer_slider_view.h"
#include "player/screen_text.h"

namespace lorvane {

namespace {

const char* const kGainsKey = "EqualizerGainsPreference";

QPushButton* barButton(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(screenText(text), parent);
    button->setObjectName(name);
    button->setAccessibleName(button->text());
    // Clicking or tabbing does not move the keyboard focus to these buttons.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

EqualizerView::EqualizerView(QWidget* parent) : QWidget(parent) {
    setObjectName("equalizerView");
    // A plain child widget does not paint its own background by default; with this on, the Window
    // colour set below fills it.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, theme::kSurface);
    setPalette(colours);

    auto* reset = barButton("Reset", "equalizerResetButton", this);
    auto* presets = barButton("Presets", "equalizerPresetsButton", this);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(20);
    bar->addWidget(reset, 1);
    bar->addWidget(presets, 1);

    auto* bands = new QHBoxLayout;
    bands->setSpacing(0);
    const auto stored = storedGains();
    int band = 0;
    // The frequencies here and kBands must agree in number, since band indexes the stored gains.
    for (const char* frequency : {"31", "64", "125", "250", "500", "1K", "2K", "4K", "8K", "16K"}) {
        auto* column = new EqualizerSliderView(frequency, this);
        column->setGain(stored[static_cast<std::size_t>(band++)]);
        // Attached after the gain is set, so restoring a value cannot store a half-built set of
        // sliders.
        column->onChanged = [this] { updateEqualizerSettings(); };
        // Stretch goes between columns, which leaves the first and last flush with the edges.
        if (!sliders_.empty()) {
            bands->addStretch(1);
        }
        bands->addWidget(column);
        sliders_.push_back(column);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addLayout(bar);
    layout->addLayout(bands, 1);

    connect(reset, &QPushButton::clicked, this,
            [this] { updateGains(std::vector<float>(kBands, 0.0f)); });
    connect(presets, &QPushButton::clicked, this, [this] {
        // Checked at click time, so the owner can set the callback after construction.
        if (onShowPresets) {
            onShowPresets();
        }
    });
}

std::vector<float> EqualizerView::storedGains() {
    auto gains = Defaults::floatList(kGainsKey).value_or(std::vector<float>{});
    // Pads a missing or short list with 0 and cuts a long one, so callers can index all kBands
    // entries.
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

void EqualizerView::updateGains(const std::vector<float>& gains) {
    for (std::size_t band = 0; band < sliders_.size(); ++band) {
        // Bands beyond the end of a short list go to 0, and surplus values are ignored.
        sliders_[band]->setGain(band < gains.size() ? gains[band] : 0.0f);
    }
    updateEqualizerSettings();
}

void EqualizerView::updateEqualizerSettings() {
    // Stored before the callback runs, so a listener that calls storedGains() reads the new
    // values.
    Defaults::setFloatList(kGainsKey, gains());
    if (onGainsChanged) {
        onGainsChanged();
    }
}

}  // namespace lorvane
