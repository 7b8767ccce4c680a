#include "platform/progress_overlay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "platform/animations.h"
#include "platform/theme.h"

namespace lorvane {

// A ring with a bright arc that turns while the overlay is shown.
class Spinner : public QWidget {
  public:
    explicit Spinner(QWidget* parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
        setFixedSize(36, 36);
        turn_->setStartValue(0);
        turn_->setEndValue(360);
        turn_->setDuration(900);
        turn_->setLoopCount(-1);
        connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            angle_ = value.toInt();
            update();
        });
    }

    void start() {
        if (animations::enabled()) {
            turn_->start();
        }
    }
    void stop() { turn_->stop(); }
    bool isTurning() const { return turn_->state() == QAbstractAnimation::Running; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring = QRectF(rect()).adjusted(4, 4, -4, -4);
        painter.setPen(QPen(theme::kSurfaceRaised.lighter(130), 4));
        painter.drawEllipse(ring);
        QPen arc(theme::kAccent, 4);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        // Qt counts angles in sixteenths of a degree, counter-clockwise: turn clockwise.
        painter.drawArc(ring, (90 - angle_) * 16, -100 * 16);
    }

  private:
    QVariantAnimation* turn_;
    int angle_ = 0;
};

ProgressOverlay::ProgressOverlay(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), spinner_(new Spinner(this)) {
    setObjectName(QStringLiteral("progressOverlay"));
    setAccessibleName(QCoreApplication::translate("Lorvane", "Progress"));
    label_->setObjectName(QStringLiteral("progressText"));
    label_->setAlignment(Qt::AlignCenter);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, theme::kText);
    label_->setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(spinner_, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addWidget(label_, 0, Qt::AlignHCenter);
    layout->addStretch();

    parent->installEventFilter(this);
    hide();
}

void ProgressOverlay::setText(const QString& text) {
    label_->setText(text);
    label_->setVisible(!text.isEmpty());
    setAccessibleDescription(text);
}

QString ProgressOverlay::text() const {
    return label_->text();
}

void ProgressOverlay::showWithText(const QString& text) {
    if (!text.isEmpty()) {
        setText(text);
    }
    setGeometry(parentWidget()->rect());
    raise();
    show();
    spinner_->start();
}

void ProgressOverlay::hideOverlay() {
    spinner_->stop();
    hide();
}

bool ProgressOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void ProgressOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor dim = theme::kWindow;
    dim.setAlpha(160);
    painter.fillRect(rect(), dim);
    // The panel behind spinner and text.
    const int panelWidth = std::max(160, label_->sizeHint().width() + 48);
    const QRect panel(QPoint(0, 0), QSize(panelWidth, 110));
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::kSurface);
    painter.drawRoundedRect(panel.translated(rect().center() - panel.center()), 10, 10);
}

}  // namespace lorvane
