#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    // The tests never need a display; listing them (test discovery) runs without CTest's
    // environment, so the platform is chosen here too.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
