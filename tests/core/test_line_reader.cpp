/*
 * Feeds LineReader bytes in pieces, as a link might deliver them, and checks which lines and raw
 * bytes come back out. append() adds input, takeLine() and takeBytes() remove it, and an empty
 * optional means that not enough has arrived yet. The cases go from plain cutting, through raw
 * reads mixed with lines, to the two limits: the longest line kept and the amount of unread data
 * held.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/link/line_reader.h"

namespace orvex {
namespace {

std::vector<QByteArray> drain(LineReader& reader) {
    // The loop ends at an empty optional, not at an empty line, so blank lines are part of the
    // result.
    std::vector<QByteArray> lines;
    while (auto line = reader.takeLine()) lines.push_back(*line);
    return lines;
}

TEST(LineReader, CutsAtLineFeedsAndDropsCarriageReturns) {
    LineReader reader;
    reader.append("g r\r\nM2,");
    EXPECT_EQ(drain(reader), std::vector<QByteArray>{"g r"});
    // "M2," is still waiting without a line feed, so this piece completes it to "M2,F1".
    reader.append("F1\r\n\r\n*\n");
    EXPECT_EQ(drain(reader), (std::vector<QByteArray>{"M2,F1", "", "*"}));
    reader.append("partial");
    EXPECT_FALSE(reader.hasLine());
}

TEST(LineReader, RawBytesAreTakenAsTheyCameLineEndsIncluded) {
    LineReader reader;
    reader.append("g c\r\n\r");
    EXPECT_EQ(reader.takeLine(), QByteArray("g c"));
    // A refused read must leave the "\r" in place: after the next append the buffer holds
    // "\r\n\r\n*\r\n", which gives two raw bytes, an empty line and "*".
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

TEST(LineReader, SaysWhichLinesWereCut) {
    struct Case {
        const char* name;
        std::vector<QByteArray> pieces;  // as they arrive
        std::vector<std::pair<QByteArray, bool>> lines;
    };
    // The limit counts bytes before carriage returns are dropped: "1234567\r\r" is nine bytes, so
    // it is marked as cut although only seven remain.
    const std::vector<Case> cases{
        {"as long as the limit", {"12345678\n"}, {{"12345678", false}}},
        {"one byte more", {"123456789\nok\n"}, {{"12345678", true}, {"ok", false}}},
        {"cut across pieces",
         {"1234", "5678", "9", "000\n", "ok\n"},
         {{"12345678", true}, {"ok", false}}},
        {"carriage returns count", {"1234567\r\r\n"}, {{"1234567", true}}},
        {"two cut lines", {"aaaaaaaaaa\nbbbbbbbbbb\n"}, {{"aaaaaaaa", true}, {"bbbbbbbb", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineReader reader(8);
        for (const QByteArray& piece : c.pieces) reader.append(piece);
        std::vector<std::pair<QByteArray, bool>> lines;
        bool cut = false;
        while (auto line = reader.takeLine(&cut)) lines.emplace_back(*line, cut);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(LineReader, ACutLineStaysMarkedWhenEarlierLinesAreDropped) {
    LineReader reader;
    // Enough whole lines before it that the oldest go and the buffer moves.
    for (int i = 0; i < 2000; ++i) reader.append(QByteArray(1000, 'z') + "\n");
    reader.append(QByteArray(LineReader::kDefaultMaxLineLength + 5, 'c') + "\nlast\n");
    std::vector<bool> cuts;
    bool cut = false;
    while (reader.takeLine(&cut)) cuts.push_back(cut);
    // How many lines survive depends on the buffer limit, so the cut line is looked up from the
    // end.
    ASSERT_GE(cuts.size(), 2u);
    EXPECT_EQ(std::count(cuts.begin(), cuts.end(), true), 1);
    EXPECT_TRUE(cuts[cuts.size() - 2]);
    EXPECT_FALSE(cuts.back());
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
