/*
 * Runs the orvexq7ctl program as a separate process and checks its exit codes, its two output
 * streams and the figures it writes. Each test makes a temporary folder, which runCtl also gives
 * the program as its documents directory, and passes either the shipped settings or a file built
 * there by writeCutPulses or writeEnvelopeFile. The expected problem and breach texts are
 * constants that several tests share, because the same wording must appear in the warnings, the
 * paragraph, the figure and the JSON.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <map>

#include "core/files/config_file.h"
#include "core/model/instrument.h"
#include "ctl/ctl_messages.h"

namespace {

using namespace orvex;

// The -1 remains when the program did not finish normally, so such a run cannot pass for one of
// the exit codes expected below.
struct CtlRun {
    int exitCode = -1;
    QString out, err;
};

CtlRun runCtl(const QStringList& args, const QString& documents) {
    QProcess ctl;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces a value inherited from the test process, so each run uses the folder of its own
    // test. The offscreen platform lets Qt draw without a display.
    environment.insert("ORVEXQ7_DOCUMENTS_DIR", documents);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    ctl.setProcessEnvironment(environment);
    ctl.start(ORVEXQ7CTL_PATH, args);
    // Waits at most 20 seconds; a timeout or a crash gives the default CtlRun with empty output.
    if (!ctl.waitForFinished(20000) || ctl.exitStatus() != QProcess::NormalExit) return {};
    return {ctl.exitCode(), QString::fromUtf8(ctl.readAllStandardOutput()),
            test::withoutProgramName(ctl.readAllStandardError())};
}

const QString kShipped = ORVEXQ7_SHIPPED_SETTINGS;

// The text a PDF shows: each run of glyphs between BT and ET, read back through the fonts'
// ToUnicode maps.
QStringList pdfText(const QByteArray& pdf) {
    std::vector<QByteArray> streams;
    static const QRegularExpression start("stream\r?\n");
    for (qsizetype at = 0;;) {
        // Latin-1 turns each byte into one character, so positions in the match are also positions
        // in pdf.
        const QRegularExpressionMatch m = start.match(QString::fromLatin1(pdf), at);
        if (!m.hasMatch()) break;
        const qsizetype from = m.capturedEnd(), to = pdf.indexOf("endstream", from);
        if (to < 0) break;
        QByteArray raw = pdf.mid(from, to - from);
        // qUncompress expects four bytes with the expected size, high byte first, ahead of the
        // zlib data. A PDF stream has no such prefix, so one is added.
        const QByteArray sized = QByteArray::fromHex("00100000") + raw;  // 1 MB to begin with
        const QByteArray inflated = qUncompress(sized);
        // An empty result means the bytes were not zlib data; they are then kept as they stand.
        streams.push_back(inflated.isEmpty() ? raw : inflated);
        at = to;
    }
    // Filled from all streams before any text is decoded, so a map may come after the text that
    // needs it. The fonts share it: for a code mapped twice the later entry wins.
    std::map<uint, QChar> unicode;
    static const QRegularExpression hex("<([0-9A-Fa-f]+)>");
    for (const QByteArray& s : streams) {
        const QString text = QString::fromLatin1(s);
        // Matches a range whose characters are listed one by one. For example <0000> <0002>
        // [<0054> <0069> <006D>] maps code 0 to T, 1 to i and 2 to m: the first number starts the
        // count and each list entry raises it by one.
        static const QRegularExpression range(
            "<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*\\[([^\\]]*)\\]");
        for (auto m = range.globalMatch(text); m.hasNext();) {
            const auto r = m.next();
            uint code = r.captured(1).toUInt(nullptr, 16);
            for (auto h = hex.globalMatch(r.captured(3)); h.hasNext(); ++code)
                unicode[code] = QChar(h.next().captured(1).toUShort(nullptr, 16));
        }
    }
    QStringList runs;
    static const QRegularExpression block("BT(.*?)ET",
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression shown("<([0-9A-Fa-f]+)>\\s*Tj");
    for (const QByteArray& s : streams) {
        for (auto b = block.globalMatch(QString::fromLatin1(s)); b.hasNext();) {
            QString run;
            for (auto g = shown.globalMatch(b.next().captured(1)); g.hasNext();) {
                const QString glyphs = g.next().captured(1);
                // Each glyph is four hex digits, so with the map above 00000001 reads as codes 0
                // and 1, "Ti". Leftover digits at the end are ignored.
                for (qsizetype k = 0; k + 4 <= glyphs.size(); k += 4) {
                    const QChar c = unicode[glyphs.mid(k, 4).toUInt(nullptr, 16)];
                    // Any kind of space becomes a plain one, so that the expected labels can be
                    // written with ordinary spaces.
                    run += c.isSpace() ? QChar(u' ') : c;
                }
            }
            if (!run.isEmpty()) runs << run;
        }
    }
    return runs;
}

TEST(CtlDescribe, PrintsTheParagraphAndWritesEveryFigure) {
    QTemporaryDir dir;
    const QString svg = dir.filePath("figure.svg"), png = dir.filePath("figure.png");
    const QString pdf = dir.filePath("figure.pdf");
    const CtlRun run = runCtl(
        {"describe", kShipped, "--svg", svg, "--png", png, "--png-width", "640", "--pdf", pdf},
        dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(
        "One mixed train of 6 pulses, events 1, 2, 3 in this order (train duration 50.000 ms"))
        << run.out.toStdString();
    EXPECT_EQ(run.out.count('\n'), 1);
    EXPECT_FALSE(run.err.contains("warning"));

    QFile svgFile(svg);
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&svgFile);
    int polylines = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"polyline")
            ++polylines;
    }
    // The loop also ends at malformed XML, so only this check tells a complete document from a
    // broken one.
    EXPECT_FALSE(reader.hasError());
    EXPECT_EQ(polylines, 4);  // the train and its three events

    QFile pngFile(png);
    ASSERT_TRUE(pngFile.open(QIODevice::ReadOnly));
    const QByteArray head = pngFile.read(24);
    ASSERT_EQ(head.size(), 24);
    EXPECT_TRUE(head.startsWith("\x89PNG\r\n\x1a\n"));
    // The cast through quint8 keeps a byte above 127 from being sign-extended. The width needs it:
    // 640 is stored as 00 00 02 80, that is 2 * 256 + 128.
    const auto byte = [&](int k) { return quint32(quint8(head[k])); };
    EXPECT_EQ(byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19), 640u);  // IHDR width

    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    const QByteArray document = pdfFile.readAll();
    EXPECT_TRUE(document.startsWith("%PDF"));
    EXPECT_TRUE(document.contains("/FontFile2"));  // the typeface is embedded
    const QStringList text = pdfText(document);
    EXPECT_TRUE(text.contains("Time (ms)")) << text.join(" | ").toStdString();
    EXPECT_TRUE(text.contains("Amplitude (V)")) << text.join(" | ").toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Time (\302\265s)")));
}

// Five biphasic pulses of three 1 ms parts every 2 ms: each second phase is cut short.
QString writeCutPulses(const QTemporaryDir& dir) {
    Instrument instrument;
    instrument.Train.Type = QString("uniform");
    instrument.EventList.Uniform = 2;
    Event& e = instrument.event(2);
    e.Type = QString("biphasic");
    e.Quantity = 5;
    e.Period = 2000;
    // The parts add up to 3000 µs against a period of 2000 µs, the 3.000 ms and 2.000 ms quoted in
    // kCutProblem.
    e.Dur1 = e.Intr = e.Dur2 = 1000;
    const QString path = dir.filePath("cut.orvexq7");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    // The file is closed when the function returns, so the content is on disk before the program
    // is started on it.
    file.write(configFile::encode(instrument.getSettings()));
    return path;
}

const char* const kCutProblem = "Event 2: period 2.000 ms is shorter than its pulse, 3.000 ms";

TEST(CtlDescribe, SettingsThatCannotPlayAsDrawnAreWarnedOfFirstAndMarkedInTheFigure) {
    QTemporaryDir dir;
    const QString svg = dir.filePath("cut.svg");
    const CtlRun run = runCtl({"describe", writeCutPulses(dir), "--svg", svg}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith(QString("warning: ") + kCutProblem + "\n"))
        << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QString("cannot play these settings as drawn: ") + kCutProblem));
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray figure = file.readAll();
    EXPECT_TRUE(figure.contains("aria-label=\"Settings the instrument cannot play as drawn:\""));
    EXPECT_TRUE(figure.contains(QByteArray("aria-label=\"") + kCutProblem + "\""));
}

// Code 12 stands for settings with problems, with or without --json. A file that cannot be read
// gives 5 and a missing argument 1, so scripts can tell these apart.
TEST(CtlCheck, ExitsTwelveAndListsTheProblemsOfAFileThatCannotPlayAsDrawn) {
    QTemporaryDir dir;
    const QString cut = writeCutPulses(dir);
    const CtlRun fine = runCtl({"check", kShipped}, dir.path());
    EXPECT_EQ(fine.exitCode, 0);
    EXPECT_EQ(fine.out, "");

    const CtlRun problems = runCtl({"check", cut}, dir.path());
    EXPECT_EQ(problems.exitCode, 12);
    EXPECT_EQ(problems.out, QString(kCutProblem) + "\n");

    const CtlRun json = runCtl({"--json", "check", cut}, dir.path());
    EXPECT_EQ(json.exitCode, 12);
    const QJsonArray list = QJsonDocument::fromJson(json.out.toUtf8())["problems"].toArray();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].toObject(),
              (QJsonObject{{"block", "Event 2"}, {"setting", "Period"}, {"text", kCutProblem}}));
    // Compared as text: the keys are present even when there is nothing to report, with null for
    // an envelope that is not set.
    EXPECT_EQ(runCtl({"--json", "check", kShipped}, dir.path()).out,
              "{\"breaches\":[],\"envelope\":null,\"lab_envelope\":null,\"problems\":[]}\n");

    EXPECT_EQ(runCtl({"check", dir.filePath("missing.orvexq7")}, dir.path()).exitCode, 5);
    EXPECT_EQ(runCtl({"check"}, dir.path()).exitCode, 1);
}

// Event 1 played alone, monophasic: 420 µA for 500 µs, 0.21 µC, in the internal current mode.
QString writeEnvelopeFile(const QTemporaryDir& dir, const QJsonObject& envelope,
                          const char* mode = "intCurrent") {
    Instrument instrument;
    instrument.Config.Mode = QString(mode);
    instrument.Train.Type = QString("uniform");
    instrument.Train.Level = 0;
    instrument.EventList.Uniform = 1;
    Event& e = instrument.event(1);
    e.Type = QString("monophasic");
    // The comparison is by content, not by pointer. The amplitude is in µA in the current mode and
    // in µV otherwise, so 2000000 is the 2.0 V that the voltage case reports.
    e.Amp1 = mode == QLatin1String("intCurrent") ? 420 : 2000000;
    e.Dur1 = 500;
    QJsonObject file = instrument.getSettings().toJson();
    if (!envelope.isEmpty()) file["Envelope"] = envelope;
    const QString path = dir.filePath("envelope.orvexq7");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return {};
    // The envelope goes in as plain JSON, so a case can also store a value that is not a number,
    // such as "ten".
    out.write(configFile::kHeader.toUtf8() + "\n" + QJsonDocument(file).toJson());
    return path;
}

struct EnvelopeCheckCase {
    const char* name;
    QJsonObject envelope;
    const char* mode;
    int exitCode;
    QString out;
    QString err;
};

// GoogleTest finds this function by its name and argument type, and prints the case's name instead
// of its raw bytes.
void PrintTo(const EnvelopeCheckCase& c, std::ostream* os) {
    *os << c.name;
}

// 0.21 µC over 0.5 mm², which is 0.005 cm², gives 42.0 µC/cm². The closing line break is part of
// the expected output; the JSON test trims it off.
const QString kDensityBreach = "Event 1: 42.0 µC/cm² per phase exceeds 30.0 (electrode 0.5 mm²)\n";

class CtlCheckEnvelope : public ::testing::TestWithParam<EnvelopeCheckCase> {};

TEST_P(CtlCheckEnvelope, ExitsThirteenAndListsWhatExceedsIt) {
    const EnvelopeCheckCase& c = GetParam();
    QTemporaryDir dir;
    const CtlRun run = runCtl({"check", writeEnvelopeFile(dir, c.envelope, c.mode)}, dir.path());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
}

// "Within" sits exactly on the limit: 0.21 µC over 0.007 cm² is 30 µC/cm², so reaching a limit is
// not yet a breach. In the voltage mode the density limit yields only a note, and the breach comes
// from 2.0 V against 1 V. The names become test names unchanged, so they must hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, CtlCheckEnvelope,
    ::testing::Values(
        EnvelopeCheckCase{
            "NoneSet", {}, "intCurrent", 0, "", "no envelope is set: no limits are checked\n"},
        EnvelopeCheckCase{
            "Within", {{"ElectrodeArea", 0.7}, {"MaxChargeDensity", 30}}, "intCurrent", 0, "", ""},
        EnvelopeCheckCase{"Beyond",
                          {{"ElectrodeArea", 0.5}, {"MaxChargeDensity", 30}},
                          "intCurrent",
                          13,
                          kDensityBreach,
                          ""},
        EnvelopeCheckCase{"AnUnreadableLimit",
                          {{"MaxCurrent", "ten"}},
                          "intCurrent",
                          13,
                          "Envelope: MaxCurrent cannot be read\n",
                          ""},
        EnvelopeCheckCase{"ChargeLimitsInAVoltageMode",
                          {{"ElectrodeArea", 0.5}, {"MaxChargeDensity", 30}, {"MaxVoltage", 1}},
                          "intVolt",
                          13,
                          "Event 1: Amp 1 2.0 V exceeds 1.0\n",
                          "a voltage mode: only the amplitude and frequency limits apply (the "
                          "charge depends on the load)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CtlCheck, JsonNamesTheBreachesAndTheEnvelopeThatApplies) {
    QTemporaryDir dir;
    const QString file = writeEnvelopeFile(dir, {{"ElectrodeArea", 0.5}, {"MaxChargeDensity", 30}});
    const CtlRun run = runCtl({"--json", "check", file}, dir.path());
    EXPECT_EQ(run.exitCode, 13);
    const QJsonObject object = QJsonDocument::fromJson(run.out.toUtf8()).object();
    const QJsonObject breach{
        {"block", "Event 1"}, {"setting", "Charge"}, {"text", kDensityBreach.trimmed()}};
    EXPECT_EQ(object["breaches"].toArray(), QJsonArray{breach});
    EXPECT_EQ(object["envelope"].toObject(),
              (QJsonObject{{"ElectrodeArea", 0.5}, {"MaxChargeDensity", 30}}));
    EXPECT_TRUE(object["lab_envelope"].isNull());
    EXPECT_EQ(object["problems"].toArray(), QJsonArray{});
}

// The paragraph's k is log10(0.210 * 42.0) = log10(8.82), about 0.95. writeEnvelopeFile sets no
// period, so the 100.0 Hz rests on the default of Instrument; changing that default changes this
// text. Breaches are only warned of here: the exit code stays 0, where check gives 13.
TEST(CtlDescribe, StatesTheEnvelopeAndTheFiguresAgainstIt) {
    QTemporaryDir dir;
    const QString file = writeEnvelopeFile(dir, {{"ElectrodeArea", 0.5}, {"MaxChargeDensity", 30}});
    const CtlRun run = runCtl({"describe", file}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "warning: " + kDensityBreach);
    EXPECT_TRUE(run.out.contains(
        "\n\nEnvelope: electrode area 0.5 mm², max. density 30 µC/cm² per phase. Event 1: "
        "0.420 mA, 100.0 Hz, 0.210 µC per phase, 42.0 µC/cm² per phase, k 0.95, net 100.0 %. "
        "Beyond the envelope: Event 1: 42.0 µC/cm² per phase exceeds 30.0 (electrode 0.5 "
        "mm²).\n"))
        << run.out.toStdString();
}

TEST(CtlDescribe, ATablePrintsTheTableAlone) {
    QTemporaryDir dir;
    const CtlRun md = runCtl({"describe", kShipped, "--table", "md"}, dir.path());
    ASSERT_EQ(md.exitCode, 0) << md.err.toStdString();
    EXPECT_TRUE(md.out.startsWith("| Block | Setting | Value |\n|---|---|---|\n"))
        << md.out.toStdString();
    for (const QString& line : md.out.split('\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith(u'|') && line.endsWith(u'|')) << line.toStdString();

    const CtlRun csv = runCtl({"describe", kShipped, "--table", "csv"}, dir.path());
    ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    const QStringList rows = csv.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 4) << csv.out.toStdString();  // the header and three played events
    EXPECT_TRUE(rows[0].startsWith("Mode,Train Type,Train Delay (s),")) << rows[0].toStdString();
    // Fields count from 0, so 14 is the fifteenth column. Times are in seconds in this table. The
    // plain split at commas holds only while no earlier field contains one.
    EXPECT_EQ(rows[1].section(',', 14, 14), "0.0002");  // Dur1 of event 1: 200 µs
}

TEST(CtlDescribe, RefusesWhatItCannotDescribe) {
    QTemporaryDir dir;
    QFile junk(dir.filePath("junk.orvexq7"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not settings");
    // Closed explicitly so that the buffered text reaches the disk before the other process reads
    // it.
    junk.close();
    EXPECT_EQ(runCtl({"describe", junk.fileName()}, dir.path()).exitCode, 5);
    EXPECT_EQ(runCtl({"describe", kShipped, "--table", "xml"}, dir.path()).exitCode, 1);
    EXPECT_EQ(runCtl({"describe"}, dir.path()).exitCode, 1);
    // A number too small, one too large and a word: each is refused with 1, as an error in the
    // command line, not with the 5 of an unreadable file.
    for (const char* width : {"39", "501", "wide"})
        EXPECT_EQ(runCtl({"describe", kShipped, "--width-mm", width}, dir.path()).exitCode, 1);
}

}  // namespace
