// The sliding container: where the top view ends up, and that every movement reports its end
// exactly once, with animations off and when a later movement interrupts it.
#include "platform/root_view_controller.h"

#include <gtest/gtest.h>

#include <QPropertyAnimation>

#include "platform/animations.h"
#include "platform/progress_overlay.h"
#include "support/qt_events.h"

namespace lorvane {
namespace {

struct Views {
    RootViewController root;
    QWidget* menu = new QWidget;
    QWidget* first = new QWidget;
    QWidget* second = new QWidget;

    Views() {
        root.setUnderLeftWidget(menu);
        root.setTopWidget(first);
        root.resize(900, 600);
        root.show();
    }
};

TEST(RootViewControllerTest, WithAnimationsOffEveryMovementEndsAtOnce) {
    ASSERT_FALSE(animations::enabled());
    Views views;
    std::vector<bool> ends;
    views.root.revealMenu([&](bool finished) { ends.push_back(finished); });
    EXPECT_EQ(ends, std::vector<bool>{true});
    EXPECT_TRUE(views.root.isMenuRevealed());
    EXPECT_EQ(views.first->x(), RootViewController::kMenuWidth);
    EXPECT_EQ(views.menu->width(), RootViewController::kMenuWidth);
    auto* shadow = views.root.findChild<QWidget*>(QStringLiteral("topViewShadow"));
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_EQ(shadow->geometry().right() + 1, views.first->x());

    views.root.replaceTopWidget(views.second, [&](bool finished) { ends.push_back(finished); });
    EXPECT_EQ(ends, (std::vector<bool>{true, true}));
    EXPECT_EQ(views.root.topWidget(), views.second);
    EXPECT_FALSE(views.first->isVisible());
    EXPECT_EQ(views.second->geometry(), QRect(0, 0, 900, 600));
    EXPECT_FALSE(views.root.isMenuRevealed());
    EXPECT_FALSE(shadow->isVisible());

    views.root.resize(700, 500);
    EXPECT_EQ(views.second->size(), QSize(700, 500));
    EXPECT_EQ(views.menu->height(), 500);
}

TEST(RootViewControllerTest, AnInterruptedSlideReportsItAndTheNewOneWins) {
    qputenv("LORVANE_ANIMATIONS", "1");
    Views views;
    std::vector<std::string> ends;
    views.root.revealMenu(
        [&](bool finished) { ends.push_back(finished ? "reveal" : "reveal cut"); });
    EXPECT_TRUE(ends.empty()) << "an animation takes its time";
    views.root.replaceTopWidget(
        views.second, [&](bool finished) { ends.push_back(finished ? "replace" : "replace cut"); });
    EXPECT_EQ(ends, std::vector<std::string>{"reveal cut"});
    EXPECT_TRUE(test::processEventsUntil([&] { return ends.size() == 2; }));
    qputenv("LORVANE_ANIMATIONS", "0");
    EXPECT_EQ(ends.back(), "replace");
    EXPECT_EQ(views.root.topWidget(), views.second);
    EXPECT_EQ(views.second->x(), 0);
}

TEST(RootViewControllerTest, ADeletedAnimationStillReportsItsEnd) {
    qputenv("LORVANE_ANIMATIONS", "1");
    QWidget target;
    auto* animation = new QPropertyAnimation(&target, "pos");
    animation->setDuration(60000);
    animation->setEndValue(QPoint(100, 0));
    std::vector<bool> ends;
    animations::run(animation, [&](bool finished) { ends.push_back(finished); });
    delete animation;
    qputenv("LORVANE_ANIMATIONS", "0");
    EXPECT_EQ(ends, std::vector<bool>{false});
}

TEST(ProgressOverlayTest, CoversItsScreenWithTextAndFollowsItsSize) {
    QWidget screen;
    screen.resize(400, 300);
    screen.show();
    ProgressOverlay overlay(&screen);
    EXPECT_FALSE(overlay.isVisible());
    overlay.showWithText(QStringLiteral("Loading..."));
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.geometry(), screen.rect());
    EXPECT_EQ(overlay.text(), "Loading...");
    screen.resize(500, 350);
    EXPECT_EQ(overlay.geometry(), screen.rect());
    overlay.hideOverlay();
    EXPECT_FALSE(overlay.isVisible());
}

}  // namespace
}  // namespace lorvane
