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

    // The desktop's own handler by default.
    explicit SupportMail(Opener opener = {});

    // The message: to the support address, subject "Lorvane VERSION Feedback", and a body that
    // leaves room to write above the machine's description.
    static QUrl mailUrl();
    static QString body();

    // Hands the message to the mail program; without one, says so in an alert over `parent`.
    void contactSupport(QWidget* parent);

  private:
    Opener opener_;
};

}  // namespace lorvane
