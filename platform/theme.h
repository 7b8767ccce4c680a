#pragma once

#include <QColor>

class QApplication;
class QLabel;
class QWidget;

namespace lorvane::theme {

// The colours of Lorvane's dark look, shared by every screen so that they stay consistent. Screens
// take their colours from here (or from the palette `apply` sets), never from literals of their
// own.
inline const QColor kWindow{0x1e, 0x1f, 0x22};         // window and page backgrounds
inline const QColor kSurface{0x2a, 0x2c, 0x31};        // bars, panels, list rows
inline const QColor kSurfaceRaised{0x35, 0x38, 0x3e};  // hovered rows, inputs, alternate rows
inline const QColor kText{0xe8, 0xe9, 0xeb};
inline const QColor kSecondaryText{0x9a, 0x9e, 0xa6};
inline const QColor kAccent{0x3d, 0x8e, 0xf0};  // selection, focus, the playing item
inline const QColor kDanger{0xe0, 0x5a, 0x4f};  // destructive actions
inline const QColor kVideoBackground{0x00, 0x00, 0x00};

// Sets the Fusion style, a palette from the colours above and the shared style sheet (focus
// frames in the accent colour, flat tool buttons, slim scroll bars). Call once, after the
// QApplication exists and before the first window is shown.
void apply(QApplication& application);

// The dim "›" at the end of a row that opens another screen.
QLabel* disclosureChevron(QWidget* parent);

}  // namespace lorvane::theme
