#pragma once

class QMessageBox;

namespace lorvane {

// Widens `box` so that a window manager's title bar has room for its whole title (with the
// application's name that Qt adds after it) besides the bar's buttons. A message box sizes
// itself to its text only, and a short text left "Error — lorvane" cut to "Er… ne".
void fitAlertToTitle(QMessageBox* box);

// The width the title needs in a title bar, buttons included.
int alertTitleWidth(const QMessageBox& box);

// Sizes `box` to its words: wide enough for the title (as above) and for the longest line of
// its texts, up to a width past which they wrap, so that a name or an address is never cut.
void fitAlertToText(QMessageBox* box);

// Opens `box` window-modal and gives it the keyboard, so that Return and Escape reach it and
// not the window behind.
void openFocused(QMessageBox* box);

}  // namespace lorvane
