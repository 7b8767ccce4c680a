// The main of widget tests: one QApplication on Qt's offscreen platform for the whole program,
// animations off, so screens can be built, driven with QTest and grabbed without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LORVANE_ANIMATIONS", "0");
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    // Preferences of their own, unless the program chose a folder: the cases of one program run
    // side by side as separate processes.
    QTemporaryDir preferences;
    if (!qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, preferences.path());
    }
    return RUN_ALL_TESTS();
}
