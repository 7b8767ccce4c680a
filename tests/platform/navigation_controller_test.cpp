// The stack of screens under its title bar, driven as a user would with clicks and keys.
#include "platform/navigation_controller.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "platform/view_controller.h"

namespace lorvane {
namespace {

class CountingScreen : public ViewController {
  public:
    explicit CountingScreen(const QString& name) { setTitle(name); }
    void viewWillAppear() override { ++appeared; }
    void viewDidDisappear() override { ++disappeared; }
    int appeared = 0;
    int disappeared = 0;
};

QString barTitle(const NavigationController& navigation) {
    return navigation.findChild<QLabel*>(QStringLiteral("navigationTitle"))->text();
}

QToolButton* backButton(const NavigationController& navigation) {
    return navigation.findChild<QToolButton*>(QStringLiteral("backButton"));
}

TEST(NavigationControllerTest, PushAndBackFollowTheStackAndItsTitles) {
    auto* root = new CountingScreen(QStringLiteral("Documents"));
    NavigationController navigation(root);
    navigation.show();
    EXPECT_EQ(barTitle(navigation), "Documents");
    EXPECT_FALSE(backButton(navigation)->isVisibleTo(&navigation));

    auto* folder = new CountingScreen(QStringLiteral("Movies"));
    navigation.pushViewController(folder);
    EXPECT_EQ(navigation.topViewController(), folder);
    EXPECT_EQ(barTitle(navigation), "Movies");
    EXPECT_TRUE(backButton(navigation)->isVisibleTo(&navigation));
    EXPECT_EQ(root->disappeared, 1);

    folder->setTitle(QStringLiteral("Films"));
    EXPECT_EQ(barTitle(navigation), "Films");

    QPointer<CountingScreen> popped = folder;
    QTest::mouseClick(backButton(navigation), Qt::LeftButton);
    EXPECT_EQ(navigation.topViewController(), root);
    EXPECT_EQ(barTitle(navigation), "Documents");
    EXPECT_EQ(root->appeared, 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popped.isNull());

    // The root is never popped.
    EXPECT_EQ(navigation.popViewController(), nullptr);
    EXPECT_EQ(navigation.viewControllers().size(), 1);
}

TEST(NavigationControllerTest, BarActionsFollowTheTopScreen) {
    auto* root = new CountingScreen(QStringLiteral("Root"));
    auto* add = new QAction(QStringLiteral("Add Folder"), root);
    add->setObjectName(QStringLiteral("addFolder"));
    root->setRightBarActions({add});
    NavigationController navigation(root);
    QSignalSpy triggered(add, &QAction::triggered);

    auto* button = navigation.findChild<QToolButton*>(QStringLiteral("addFolder"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), "Add Folder");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(triggered.count(), 1);

    navigation.pushViewController(new CountingScreen(QStringLiteral("Child")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(navigation.findChild<QToolButton*>(QStringLiteral("addFolder")), nullptr);

    navigation.popViewController();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(navigation.findChild<QToolButton*>(QStringLiteral("addFolder")), nullptr);
}

TEST(NavigationControllerTest, SetViewControllersReplacesTheStack) {
    auto* first = new CountingScreen(QStringLiteral("First"));
    NavigationController navigation(first);
    QPointer<CountingScreen> old = first;
    auto* a = new CountingScreen(QStringLiteral("A"));
    auto* b = new CountingScreen(QStringLiteral("B"));
    navigation.setViewControllers({a, b});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(navigation.topViewController(), b);
    EXPECT_EQ(b->navigationController(), &navigation);
    navigation.popToRootViewController();
    EXPECT_EQ(navigation.topViewController(), a);
}

}  // namespace
}  // namespace lorvane
