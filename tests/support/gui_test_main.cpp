#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    // Tests never open windows on the user's screen; listing them (test discovery) runs
    // without CTest's environment, so the platform is chosen here too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No test reads the lab's own envelope: each that needs one writes it where this points.
    QTemporaryDir lab;
    qputenv("ORVEXQ7_ENVELOPE_FILE", lab.filePath("envelope.json").toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
