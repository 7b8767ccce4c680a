// The main of widget tests: one QApplication on Qt's offscreen platform for the whole program,
// animations off, so screens can be built, driven with QTest and grabbed without a display.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LORVANE_ANIMATIONS", "0");
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
