/*
 * Captures what dprint writes through a replaced sink and compares it line by line, from single
 * values to nested and repeated tables. The fixture switches debug output on and gathers the lines
 * in a list, which the tests clear between calls. Table identities differ from run to run, so they
 * are read back from the header lines and built into the expected text.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include "core/format/dprint.h"
#include "core/session/my_data.h"

namespace orvex {
namespace {

class Dprint : public ::testing::Test {
protected:
    Dprint() {
        resetMyData();
        setDebugPrint(true);
        setDprintSink([this](const QString& line) { lines.append(line); });
    }
    ~Dprint() override {
        // The sink holds `this`, so it is taken away before `lines` is destroyed; a later dprint
        // would otherwise append to a dead list.
        setDprintSink({});
        resetMyData();
    }

    // The identity text in a header line "... => table: 0x... {" or "table: 0x... {".
    static QString identityIn(const QString& line) {
        // Anchored at the end of the line, so indentation and a key may stand before the identity.
        // A star line has no brace and gives an empty string.
        static const QRegularExpression pattern("(table: 0x[0-9a-f]+) \\{$");
        const auto match = pattern.match(line);
        return match.hasMatch() ? match.captured(1) : QString();
    }

    QStringList lines;
};

TEST_F(Dprint, PrintsNothingWhileDebugOutputIsOff) {
    setDebugPrint(false);
    dprint("text");
    dprint(QString("text"));
    dprint(QVariant(5));
    dprint(QVariant(QVariantMap{{"a", 1}}));
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(Dprint, OtherValuesPrintAsOneLineOfText) {
    const struct {
        QVariant value;
        QString line;
    } cases[] = {
        {42, "42"}, {2.5, "2.5"}, {true, "true"}, {QString("Orvex Q7"), "Orvex Q7"}, {{}, "nil"},
    };
    for (const auto& c : cases) {
        lines.clear();
        dprint(c.value);
        EXPECT_EQ(lines, QStringList{c.line});
    }
    lines.clear();
    dprint("plain");
    EXPECT_EQ(lines, QStringList{"plain"});
}

TEST_F(Dprint, TableEntriesQuoteTextsAndListsCountFromOne) {
    dprint(QVariant(QVariantMap{{"Dur", 50000}, {"Type", "mixed"}, {"on", false}}));
    // A header, three entries, the closing brace and an empty line. The map sorts its keys by
    // character code, so "on" comes after "Type".
    ASSERT_EQ(lines.size(), 6);
    const QString root = identityIn(lines[0]);
    ASSERT_FALSE(root.isEmpty()) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1), (QStringList{"  [Dur] => 50000", "  [Type] => \"mixed\"",
                                         "  [on] => false", "}", ""}));

    lines.clear();
    dprint(QVariant(QVariantList{"x", 7}));
    EXPECT_EQ(lines.mid(1), (QStringList{"  [1] => \"x\"", "  [2] => 7", "}", ""}));
    lines.clear();
    dprint(QVariant(QVariantHash{{"k", "v"}}));
    EXPECT_EQ(lines.mid(1), (QStringList{"  [k] => \"v\"", "}", ""}));
}

TEST_F(Dprint, NestedTablesIndentByKeyLengthAndNameTheirContainer) {
    const QVariantMap inner{{"c", 1}};
    const QVariantMap middle{{"bb", inner}};
    dprint(QVariant(QVariantMap{{"a", middle}, {"z", "end"}}));
    ASSERT_EQ(lines.size(), 9);
    const QString root = identityIn(lines[0]);
    // The header of [bb] names the table that holds it, not the one it opens: lines[2] gives the
    // identity of `middle`, while lines[0] and lines[1] both carry the root's.
    const QString mid = identityIn(lines[2]);
    ASSERT_FALSE(root.isEmpty());
    ASSERT_FALSE(mid.isEmpty());
    EXPECT_NE(root, mid);
    // Nested lines start below the value: "  [a] => " is 9 columns wide, so its brace closes at 9
    // and its entries stand at 11; "[bb] => " adds 8, which puts its brace at 19.
    const QStringList expected{
        root + " {",
        "  [a] => " + root + " {",
        "           [bb] => " + mid + " {",
        "                     [c] => 1",
        "                   }",
        "         }",
        "  [z] => \"end\"",
        "}",
        "",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(Dprint, ATableListedEarlierShowsAStarLineInsteadOfItsEntries) {
    // Both entries are copies of one map, which Qt shares instead of duplicating, so the second is
    // met with an identity already printed.
    const QVariantMap shared{{"inner", QVariantMap{{"x", 1}}}};
    dprint(QVariant(QVariantMap{{"a", shared}, {"b", shared}}));
    ASSERT_EQ(lines.size(), 11);
    const QString root = identityIn(lines[0]);
    const QString sharedId = identityIn(lines[2]);  // the header of "inner" names its container
    ASSERT_FALSE(sharedId.isEmpty());
    const QStringList expected{
        root + " {",
        "  [a] => " + root + " {",
        "           [inner] => " + sharedId + " {",
        "                        [x] => 1",
        "                      }",
        "         }",
        "  [b] => " + root + " {",
        "           *" + sharedId,
        "         }",
        "}",
        "",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(Dprint, EmptyTablesAreNeverTakenForRepeats) {
    dprint(QVariant(QVariantList{QVariantMap{}, QVariantList{}}));
    const QString root = identityIn(lines[0]);
    EXPECT_EQ(lines, (QStringList{root + " {", "  [1] => " + root + " {", "         }",
                                  "  [2] => " + root + " {", "         }", "}", ""}));
}

}  // namespace
}  // namespace orvex
