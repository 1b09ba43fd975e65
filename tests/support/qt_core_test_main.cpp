#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // No test reads the lab's own envelope: each that needs one writes it where this points.
    QTemporaryDir lab;
    qputenv("ORVEXQ7_ENVELOPE_FILE", lab.filePath("envelope.json").toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
