#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

struct CtlRun {
    int exitCode = -1;
    QString out, err;
};

CtlRun runCtl(const QStringList& args, const QString& documents) {
    QProcess ctl;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVEXQ7_DOCUMENTS_DIR", documents);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    ctl.setProcessEnvironment(environment);
    ctl.start(ORVEXQ7CTL_PATH, args);
    if (!ctl.waitForFinished(20000) || ctl.exitStatus() != QProcess::NormalExit) return {};
    return {ctl.exitCode(), QString::fromUtf8(ctl.readAllStandardOutput()),
            QString::fromUtf8(ctl.readAllStandardError())};
}

const QString kShipped = ORVEXQ7_SHIPPED_SETTINGS;

TEST(CtlDescribe, PrintsTheParagraphAndTableAndWritesBothFigures) {
    QTemporaryDir dir;
    const QString svg = dir.filePath("figure.svg"), png = dir.filePath("figure.png");
    const CtlRun run = runCtl(
        {"describe", kShipped, "--table", "md", "--svg", svg, "--png", png, "--png-width", "640"},
        dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("Mixed train of 3 events (1, 2, 3) repeated every 100.000 ms"))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\n\n| Block | Setting | Value |\n"));

    QFile svgFile(svg);
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&svgFile);
    int polylines = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"polyline")
            ++polylines;
    }
    EXPECT_FALSE(reader.hasError());
    EXPECT_EQ(polylines, 4);  // the train and its three events

    QFile pngFile(png);
    ASSERT_TRUE(pngFile.open(QIODevice::ReadOnly));
    const QByteArray head = pngFile.read(24);
    ASSERT_EQ(head.size(), 24);
    EXPECT_TRUE(head.startsWith("\x89PNG\r\n\x1a\n"));
    const auto byte = [&](int k) { return quint32(quint8(head[k])); };
    EXPECT_EQ(byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19), 640u);  // IHDR width
}

TEST(CtlDescribe, RefusesWhatItCannotDescribe) {
    QTemporaryDir dir;
    QFile junk(dir.filePath("junk.orvexq7"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not settings");
    junk.close();
    EXPECT_EQ(runCtl({"describe", junk.fileName()}, dir.path()).exitCode, 5);
    EXPECT_EQ(runCtl({"describe", kShipped, "--table", "xml"}, dir.path()).exitCode, 1);
    EXPECT_EQ(runCtl({"describe"}, dir.path()).exitCode, 1);
}

}  // namespace
