#pragma once

class QMessageBox;

namespace lorvane {

// Widens `box` so that a window manager's title bar has room for its whole title (with the
// application's name that Qt adds after it) besides the bar's buttons. A message box sizes
// itself to its text only, and a short text left "Error — lorvane" cut to "Er… ne".
void fitAlertToTitle(QMessageBox* box);

// The width the title needs in a title bar, buttons included.
int alertTitleWidth(const QMessageBox& box);

}  // namespace lorvane
