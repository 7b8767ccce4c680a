#include "platform/root_view_controller.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QShortcut>

#include "platform/animations.h"

namespace lorvane {

// The soft shadow the top view casts on the menu: a gradient strip left of its edge. Painted,
// not a graphics effect, so the top view itself renders as fast as ever.
class ShadowStrip : public QWidget {
  public:
    static constexpr int kWidth = 10;

    explicit ShadowStrip(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedWidth(kWidth);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, QColor(0, 0, 0, 0));
        gradient.setColorAt(1, QColor(0, 0, 0, 191));  // opacity 0.75 at the edge
        painter.fillRect(rect(), gradient);
    }
};

namespace {

constexpr int kSlideMilliseconds = 250;

}  // namespace

// Lies over the top view while the menu is revealed: a click there covers the menu again
// instead of reaching the half-hidden screen.
class ClickCatcher : public QWidget {
  public:
    ClickCatcher(QWidget* parent, std::function<void()> clicked)
        : QWidget(parent), clicked_(std::move(clicked)) {
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        clicked_();
    }

  private:
    std::function<void()> clicked_;
};

RootViewController::RootViewController(QWidget* parent)
    : QWidget(parent),
      shadow_(new ShadowStrip(this)),
      catcher_(new ClickCatcher(this, [this] { coverMenu(); })),
      escape_(new QShortcut(QKeySequence(Qt::Key_Escape), this)) {
    setObjectName(QStringLiteral("rootViewController"));
    shadow_->setObjectName(QStringLiteral("topViewShadow"));
    catcher_->setObjectName(QStringLiteral("topViewClickCatcher"));
    catcher_->hide();
    escape_->setContext(Qt::WidgetWithChildrenShortcut);
    escape_->setEnabled(false);
    // The keyboard's way to the menu: Ctrl+M shows it and hides it again.
    auto* menuKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), this);
    menuKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(menuKey, &QShortcut::activated, this, [this] { toggleMenu(); });
    connect(escape_, &QShortcut::activated, this, [this] { coverMenu(); });
}

void RootViewController::setUnderLeftWidget(QWidget* menu) {
    if (menu_) {
        menu_->hide();
    }
    menu_ = menu;
    if (!menu) {
        return;
    }
    menu->setParent(this);
    menu->setGeometry(0, 0, kMenuWidth, height());
    menu->lower();
    menu->setEnabled(isMenuRevealed());
    menu->show();
}

void RootViewController::setTopWidget(QWidget* top) {
    if (top == top_) {
        return;
    }
    const int x = top_ ? top_->x() : targetX_;
    if (top_) {
        top_->removeEventFilter(this);
        top_->hide();
    }
    top_ = top;
    if (top) {
        top->setParent(this);
        // Opaque, so that the menu never shows through a screen without a background of its own.
        top->setAutoFillBackground(true);
        top->setGeometry(x, 0, width(), height());
        top->installEventFilter(this);
        top->show();
        top->raise();
    }
    placeShadow();
    emit topWidgetChanged(top);
}

bool RootViewController::isMenuRevealed() const {
    return top_ && targetX_ > 0;
}

void RootViewController::revealMenu(Completion completion) {
    if (menu_) {
        menu_->setEnabled(true);  // before the focus, which a disabled menu would refuse
        menu_->setFocus();
    }
    slideTo(kMenuWidth, std::move(completion));
}

void RootViewController::coverMenu(Completion completion) {
    slideTo(0, std::move(completion));
    if (top_) {
        top_->setFocus();
    }
}

void RootViewController::toggleMenu() {
    isMenuRevealed() ? coverMenu() : revealMenu();
}

void RootViewController::replaceTopWidget(QWidget* next, Completion completion) {
    QPointer<QWidget> chosen = next;
    slideTo(width() + ShadowStrip::kWidth,
            [this, chosen, completion = std::move(completion)](bool finished) mutable {
                if (!finished) {
                    // Another movement took over; it decides where things end up.
                    if (completion) {
                        completion(false);
                    }
                    return;
                }
                if (chosen) {
                    setTopWidget(chosen);
                }
                coverMenu(std::move(completion));
            });
}

void RootViewController::slideTo(int x, Completion completion) {
    animations::interrupt(animation_);
    targetX_ = x;
    escape_->setEnabled(isMenuRevealed());
    // A covered menu is out of sight: not a Tab stop either.
    if (menu_) {
        menu_->setEnabled(isMenuRevealed());
    }
    placeShadow();
    if (!top_) {
        if (completion) {
            completion(true);
        }
        return;
    }
    auto* animation = new QPropertyAnimation(top_, "pos", this);
    animation->setDuration(kSlideMilliseconds);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(QPoint(x, 0));
    animation_ = animation;
    animations::run(animation, std::move(completion));
}

void RootViewController::placeShadow() {
    if (!top_) {
        shadow_->hide();
        catcher_->hide();
        return;
    }
    shadow_->setGeometry(top_->x() - ShadowStrip::kWidth, 0, ShadowStrip::kWidth, height());
    shadow_->setVisible(top_->x() > 0);
    shadow_->stackUnder(top_);
    catcher_->setGeometry(top_->geometry());
    catcher_->setVisible(top_->x() > 0 && targetX_ > 0);
    catcher_->raise();
}

void RootViewController::resizeEvent(QResizeEvent*) {
    if (menu_) {
        menu_->setGeometry(0, 0, kMenuWidth, height());
    }
    if (top_) {
        const bool moving = animation_ && animation_->state() == QAbstractAnimation::Running;
        top_->setGeometry(moving ? top_->x() : targetX_, 0, width(), height());
    }
    placeShadow();
}

bool RootViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == top_) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            placeShadow();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lorvane
