#pragma once

#include "platform/view_controller.h"
#include "subtitles/screens/color_picker_controller.h"

class QCheckBox;

namespace lorvane {

class SubtitleColorCell;
class SubtitleFontSizeCell;
class SubtitleLabel;

// "Subtitles": the text colour, the border colour and the font size of subtitles, whether they
// override an ASS script's own styles too, with a preview of sample text drawn as the video
// would draw it. Every change is stored at once; the player
// picks it up with the next file it opens. Up and Down move between the rows, Enter opens a
// colour, Escape goes back.
class SubtitlesSettingsController : public ViewController, public ColorPickerControllerDelegate {
    Q_OBJECT

  public:
    // The colour row that opened the picker.
    enum ColorRow { TextColorRow = 0, BorderColorRow = 1 };

    static const QString kPreviewText;

    explicit SubtitlesSettingsController(QWidget* parent = nullptr);

    void colorPickerControllerDidSelectColor(ColorPickerController& picker,
                                             const QColor& colour) override;
    void viewWillAppear() override;

    SubtitleColorCell* colorCell(ColorRow row) const;
    SubtitleFontSizeCell* fontSizeCell() const { return fontSizeCell_; }
    QCheckBox* overrideAssStylesRow() const { return overrideAssStyles_; }
    SubtitleLabel* previewLabel() const { return subtitlePreviewLabel_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void openColorPicker(ColorRow row);
    void setFontSize(int points);

    ColorRow colorPickerTag_ = TextColorRow;
    SubtitleColorCell* textColorCell_;
    SubtitleColorCell* borderColorCell_;
    SubtitleFontSizeCell* fontSizeCell_;
    QCheckBox* overrideAssStyles_;
    SubtitleLabel* subtitlePreviewLabel_;
};

}  // namespace lorvane
