/*
 * Starts the application on prepared files or a failing disk and reads what the user is told in
 * the status line of the train screen. The saved files must be written before start(), which loads
 * them. Time moves only through step(), so the waits are counted in frames.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <cerrno>

#include "app/scenes/scene_names.h"
#include "app/ui/top_menu_bar.h"
#include "app_fixture.h"
#include "core/files/file_ops.h"
#include "core/files/json_store.h"
#include "core/session/instrument_master.h"
#include "core/util/status_notices.h"
#include "display/text.h"

namespace orvex {
namespace {

// A disk that takes no byte more.
class FullDisk : public FileOps {
public:
    // Installing hands back the file operations used before, and the destructor restores them. The
    // disk is therefore full just for the scope of the object.
    FullDisk() { previous_ = install(this); }
    ~FullDisk() override { install(previous_); }
    ssize_t write(int, const void*, size_t) override {
        // The error text shown to the user comes from errno, so it has to be set before the
        // failure is returned.
        errno = ENOSPC;
        return -1;
    }

private:
    FileOps* previous_ = nullptr;
};

class SavedStateAtStart : public test::AppTest {
protected:
    // Steps frames until the train screen shows, within a bound of frames.
    bool reachTrainScreen() {
        // At most 200 steps of 50 ms, or 10 seconds of stepped time, so a start that hangs fails
        // instead of looping forever.
        for (int frame = 0; frame < 200 && sceneName() != sceneNames::train; ++frame) step(50);
        return sceneName() == sceneNames::train;
    }
    QString statusLine() {
        step(20);
        auto* bar = test::findIn<TopMenuBar>(app->scenes().currentScene()->view());
        return bar ? bar->statusText().text() : QString("no top menu bar");
    }
};

TEST_F(SavedStateAtStart, TenThousandSavedInstrumentsStillReachTheFirstScreen) {
    QJsonArray entries;
    for (int i = 0; i < 10000; ++i) entries.append(QJsonObject{});
    ASSERT_TRUE(jsonStore::writeFileWhole(
        dir.path("instrumentSettings.json"),
        QJsonDocument(QJsonObject{{"active", entries}}).toJson(QJsonDocument::Compact)));
    start();
    ASSERT_TRUE(reachTrainScreen());
    EXPECT_EQ(myData().orvexMaster->active.size(), InstrumentMaster::kMaxOpenInstruments);
    // Of 10000 entries 64 are opened, which leaves 9936.
    EXPECT_EQ(statusLine(), "9936 saved instruments left closed (at most 64 open)");
}

TEST_F(SavedStateAtStart, ASaveThatFailsIsShownInTheStatusLine) {
    start();
    ASSERT_TRUE(reachTrainScreen());
    {
        // The scope ends before the status line is read, so later writes reach the real disk
        // again.
        FullDisk full;
        EXPECT_FALSE(myData().orvexMaster->storeSettings());
    }
    EXPECT_EQ(statusLine(), "Could not save settings: No space left on device");
    // Once its time is over, the instrument's own status is back.
    step(StatusNotices::showMsFor("Could not save settings: No space left on device"));
    EXPECT_EQ(statusLine(), statusTextFor(myData().orvexMaster->current()));
}

}  // namespace
}  // namespace orvex
