#include "platform/navigation_controller.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/theme.h"
#include "platform/view_controller.h"

namespace lorvane {
namespace {

constexpr int kBarHeight = 44;

void clearLayout(QHBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget()) {
            // Gone from the bar now, not only once the event loop deletes it.
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
}

QToolButton* barButton(QAction* action, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setToolButtonStyle(action->icon().isNull() ? Qt::ToolButtonTextOnly
                                                       : Qt::ToolButtonIconOnly);
    button->setAccessibleName(action->text());
    button->setObjectName(action->objectName());
    return button;
}

}  // namespace

NavigationController::NavigationController(ViewController* root, QWidget* parent)
    : QWidget(parent),
      bar_(new QWidget(this)),
      leftItems_(new QHBoxLayout),
      rightItems_(new QHBoxLayout),
      back_(new QToolButton(bar_)),
      title_(new QLabel(bar_)),
      pages_(new QStackedWidget(this)) {
    bar_->setObjectName(QStringLiteral("navigationBar"));
    bar_->setFixedHeight(kBarHeight);
    bar_->setAutoFillBackground(true);
    QPalette barPalette = bar_->palette();
    barPalette.setColor(QPalette::Window, theme::kSurface);
    bar_->setPalette(barPalette);

    back_->setObjectName(QStringLiteral("backButton"));
    back_->setText(tr("Back"));
    back_->setArrowType(Qt::LeftArrow);
    back_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back_->setAccessibleName(tr("Back"));
    connect(back_, &QToolButton::clicked, this, [this] { popViewController(); });
    auto* backKey = new QShortcut(QKeySequence::Back, this);
    connect(backKey, &QShortcut::activated, this, [this] { popViewController(); });

    title_->setObjectName(QStringLiteral("navigationTitle"));
    title_->setAlignment(Qt::AlignCenter);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    title_->setFont(titleFont);

    auto* barLayout = new QHBoxLayout(bar_);
    barLayout->setContentsMargins(8, 0, 8, 0);
    leftItems_->setSpacing(4);
    rightItems_->setSpacing(4);
    leftCorner_ = new QHBoxLayout;
    leftCorner_->addWidget(back_);
    leftCorner_->addLayout(leftItems_);
    leftCorner_->addStretch();
    auto* right = new QHBoxLayout;
    right->addStretch();
    right->addLayout(rightItems_);
    barLayout->addLayout(leftCorner_, 1);
    barLayout->addWidget(title_, 2);
    barLayout->addLayout(right, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(pages_, 1);

    setViewControllers({root});
}

void NavigationController::setLeadingWidget(QWidget* widget) {
    if (leading_) {
        leading_->deleteLater();
    }
    leading_ = widget;
    if (widget) {
        leftCorner_->insertWidget(0, widget);
    }
}

void NavigationController::pushViewController(ViewController* controller) {
    ViewController* previous = topViewController();
    stack_.append(controller);
    pages_->addWidget(controller);
    showTop(previous);
}

ViewController* NavigationController::popViewController() {
    if (stack_.size() < 2) {
        return nullptr;
    }
    ViewController* popped = stack_.takeLast();
    showTop(popped);
    pages_->removeWidget(popped);
    popped->hide();
    popped->deleteLater();
    return popped;
}

void NavigationController::popToRootViewController() {
    while (stack_.size() > 1) {
        popViewController();
    }
}

void NavigationController::setViewControllers(const QList<ViewController*>& controllers) {
    ViewController* previous = topViewController();
    for (ViewController* old : stack_) {
        if (!controllers.contains(old)) {
            pages_->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    }
    stack_ = controllers;
    for (ViewController* controller : stack_) {
        if (pages_->indexOf(controller) < 0) {
            pages_->addWidget(controller);
        }
    }
    showTop(previous);
}

ViewController* NavigationController::topViewController() const {
    return stack_.isEmpty() ? nullptr : stack_.last();
}

void NavigationController::showTop(ViewController* previous) {
    ViewController* top = topViewController();
    if (previous && previous != top) {
        disconnect(previous, nullptr, this, nullptr);
        previous->viewDidDisappear();
    }
    if (!top || top == previous) {
        refreshBar();
        return;
    }
    connect(top, &ViewController::titleChanged, this, [this] { refreshBar(); });
    connect(top, &ViewController::barActionsChanged, this, [this] { refreshBar(); });
    top->viewWillAppear();
    pages_->setCurrentWidget(top);
    refreshBar();
    emit topViewControllerChanged(top);
}

void NavigationController::refreshBar() {
    ViewController* top = topViewController();
    back_->setVisible(stack_.size() > 1);
    title_->setText(top ? top->title() : QString());
    clearLayout(leftItems_);
    clearLayout(rightItems_);
    if (!top) {
        return;
    }
    for (QAction* action : top->leftBarActions()) {
        leftItems_->addWidget(barButton(action, bar_));
    }
    for (QAction* action : top->rightBarActions()) {
        rightItems_->addWidget(barButton(action, bar_));
    }
}

}  // namespace lorvane
