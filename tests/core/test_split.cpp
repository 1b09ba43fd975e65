/*
 * Checks split, which cuts a text at each occurrence of a separator taken literally and can append
 * the pieces to a list the caller passes in.
 */
#include <gtest/gtest.h>

#include "core/util/split.h"

namespace orvex {
namespace {

TEST(Split, CutsAtEveryLiteralSeparatorKeepingEmptyPieces) {
    // An empty text still gives one empty piece, and an empty separator leaves the text whole.
    const struct {
        QString text;
        QString separator;
        QStringList pieces;
    } cases[] = {
        {"10.0.0.1", ".", {"10", "0", "0", "1"}},
        {"1..2", ".", {"1", "", "2"}},
        {"", ".", {""}},
        {"10.0.0.", ".", {"10", "0", "0", ""}},
        {".", ".", {"", ""}},
        {"no dots", ".", {"no dots"}},
        {"a::b:c", "::", {"a", "b:c"}},
        {"1+2|3", "+", {"1", "2|3"}},  // not a pattern
        {"1.2", "", {"1.2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " at " + c.separator.toStdString());
        EXPECT_EQ(split(c.text, c.separator), c.pieces);
    }
}

TEST(Split, AppendsToAGivenListAndReturnsItsContents) {
    QStringList into{"kept"};
    // The separator at the end yields a last empty piece. The result is the whole list, including
    // what it held before the call.
    const QStringList result = split("1.2.", ".", &into);
    EXPECT_EQ(into, (QStringList{"kept", "1", "2", ""}));
    EXPECT_EQ(result, into);
}

}  // namespace
}  // namespace orvex
