/*
 * Checks the queue of short status messages: which one shows at a given moment, for how long, and
 * what its action does. The caller passes the time in milliseconds, so no test has to wait, and a
 * posted notice begins its time when showing() first returns it. StatusNotices keeps static state,
 * which the fixture clears before and after each test.
 */
#include <gtest/gtest.h>

#include "core/util/status_notices.h"

namespace orvex {
namespace {

class StatusNoticesTest : public ::testing::Test {
protected:
    void SetUp() override { StatusNotices::clear(); }
    void TearDown() override { StatusNotices::clear(); }
};

TEST_F(StatusNoticesTest, EachShowsFourSecondsAndFiftyMillisecondsACharacter) {
    struct Case {
        QString text;
        qint64 ms;
    };
    // 28 characters give 4000 + 1400 = 5400 ms; the emoji, a space and "ok" make 4 characters, so
    // 4200 ms.
    const Case cases[] = {{"", 4000},
                          {"Stored in Documents/Orvex Q7", 4000 + 50 * 28},
                          // Characters, not UTF-16 units: an emoji is one.
                          {QString::fromUtf8("\xF0\x9F\x94\xAC ok"), 4000 + 50 * 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(StatusNotices::showMsFor(c.text), c.ms) << c.text.toStdString();
        StatusNotices::post(c.text);
        EXPECT_EQ(StatusNotices::showing(1000), c.text);
        // The end is exclusive: 4000 ms begun at 1000 still show at 4999 and are over at 5000.
        EXPECT_EQ(StatusNotices::showing(1000 + c.ms - 1), c.text);
        EXPECT_EQ(StatusNotices::showing(1000 + c.ms), std::nullopt);
    }
}

TEST_F(StatusNoticesTest, AnAnswerIsShownAtOnceAndPostsWaitTheirTurn) {
    StatusNotices::post("first");
    StatusNotices::post("second");
    EXPECT_EQ(StatusNotices::showing(0), "first");
    StatusNotices::answer("what you did");
    EXPECT_EQ(StatusNotices::showing(10), "what you did");
    const qint64 end = 10 + StatusNotices::showMsFor("what you did");
    // The answer's 12 characters last 4600 ms, up to 4610. The interrupted "first" does not come
    // back.
    EXPECT_EQ(StatusNotices::showing(end), "second");
}

TEST_F(StatusNoticesTest, AnActionRunsOnceAndEndsItsNotice) {
    int undone = 0;
    StatusNotices::Notice notice;
    notice.text = "Moved a.orvexq7 to the trash";
    notice.action = "Undo";
    notice.showMs = 8000;
    notice.onAction = [&undone] { ++undone; };
    StatusNotices::answer(notice);
    // This first look starts the 8000 ms at 0, which makes 7999 the last moment for the action.
    ASSERT_NE(StatusNotices::showingNotice(0), nullptr);
    EXPECT_EQ(StatusNotices::showingNotice(7999)->action, "Undo");
    EXPECT_TRUE(StatusNotices::act(7999));
    EXPECT_EQ(undone, 1);
    // The first act() ended the notice, so a second one at the same time finds nothing to run.
    EXPECT_FALSE(StatusNotices::act(7999));
    EXPECT_EQ(undone, 1);
    // Its time over, nothing is offered any more.
    StatusNotices::answer(notice);
    // Starts the new notice at 10000, so it ends at 18000.
    StatusNotices::showing(10000);
    EXPECT_EQ(StatusNotices::showing(18000), std::nullopt);
    EXPECT_FALSE(StatusNotices::act(18000));
    EXPECT_EQ(undone, 1);
}

}  // namespace
}  // namespace orvex
