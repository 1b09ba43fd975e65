#include <gtest/gtest.h>

#include "core/link/line_reader.h"

namespace orvex {
namespace {

std::vector<QByteArray> drain(LineReader& reader) {
    std::vector<QByteArray> lines;
    while (auto line = reader.takeLine()) lines.push_back(*line);
    return lines;
}

TEST(LineReader, CutsAtLineFeedsAndDropsCarriageReturns) {
    LineReader reader;
    reader.append("g r\r\nM2,");
    EXPECT_EQ(drain(reader), std::vector<QByteArray>{"g r"});
    reader.append("F1\r\n\r\n*\n");
    EXPECT_EQ(drain(reader), (std::vector<QByteArray>{"M2,F1", "", "*"}));
    reader.append("partial");
    EXPECT_FALSE(reader.hasLine());
}

TEST(LineReader, RawBytesAreTakenAsTheyCameLineEndsIncluded) {
    LineReader reader;
    reader.append("g c\r\n\r");
    EXPECT_EQ(reader.takeLine(), QByteArray("g c"));
    EXPECT_EQ(reader.takeBytes(2), std::nullopt);  // only one has arrived
    reader.append("\n\r\n*\r\n");
    EXPECT_EQ(reader.takeBytes(2), QByteArray("\r\n"));
    EXPECT_EQ(drain(reader), (std::vector<QByteArray>{"", "*"}));
    EXPECT_EQ(reader.takeBytes(1), std::nullopt);
}

TEST(LineReader, OverlongLineKeepsItsStartAndDropsTheRestToTheLineFeed) {
    LineReader reader(8);
    reader.append(QByteArray(20, 'x'));
    reader.append(QByteArray(20, 'y') + "\nnext\n");
    EXPECT_EQ(drain(reader), (std::vector<QByteArray>{"xxxxxxxx", "next"}));
}

TEST(LineReader, UnreadLinesAreBoundedKeepingTheNewest) {
    LineReader reader;
    const QByteArray line = QByteArray(1000, 'z') + "\n";
    for (int i = 0; i < 5000; ++i) reader.append(line);
    reader.append("last\n");
    const auto lines = drain(reader);
    EXPECT_LE(qsizetype(lines.size()) * 1001, LineReader::kMaxPendingBytes + 1001);
    EXPECT_EQ(lines.back(), "last");
}

}  // namespace
}  // namespace orvex
