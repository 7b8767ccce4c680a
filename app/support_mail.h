#pragma once

#include <functional>

#include <QString>
#include <QUrl>

class QWidget;

namespace lorvane {

// The feedback mail to Lorvane's support address (LORVANE_SUPPORT_EMAIL at build time), handed
// to the user's mail program as a mailto: address.
class SupportMail {
  public:
    // Opens a URL with the desktop's handler; false when nothing handles it.
    using Opener = std::function<bool(const QUrl&)>;

    // The desktop's own handler by default: the program `xdg-mime` names for mailto:, since
    // xdg-open reports success without one.
    explicit SupportMail(Opener opener = {});

    // The message: to the support address, subject "Lorvane VERSION Feedback", and a body that
    // leaves room to write above the machine's description.
    static QUrl mailUrl();
    static QString body();

    // Hands the message to the mail program; without one, an alert over `parent` shows the
    // address to copy.
    void contactSupport(QWidget* parent);
    static void showAddress(QWidget* parent);

  private:
    // Asks for the mailto: handler without waiting; opens the message or shows the address.
    static void openWithDesktopHandler(QWidget* parent);

    Opener opener_;
};

}  // namespace lorvane
