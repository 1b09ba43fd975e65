/*
 * Draws the strip of instrument tabs with its add and remove buttons, and carries out what they
 * ask. Tabs follow the order of the registry's open instruments and count from 1. Switching and
 * removing go through the transition scene, which changes the registry once this screen has gone;
 * adding changes it at once and rebuilds the strip, while the shown instrument stays. The frame's
 * update only refreshes the existing tabs, so a changed number of instruments needs a rebuild.
 */
#include "app/ui/instrument_tab_bar.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>

#include "app/app_data.h"
#include "app/keypad/keyboard_params.h"
#include "app/keypad/keypad_write.h"
#include "app/scenes/keyboard_scene.h"
#include "app/scenes/scene_names.h"
#include "app/scenes/transition_scene.h"
#include "app/ui/output_state.h"
#include "app/ui/panel_style.h"
#include "app/ui/screen_text.h"
#include "app/ui/tab_button.h"
#include "app/ui/tab_naming.h"
#include "core/files/directories.h"
#include "core/files/json_store.h"
#include "core/format/dprint.h"
#include "core/model/instrument.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "core/util/status_notices.h"
#include "display/image.h"
#include "display/polyline.h"
#include "display/rect.h"
#include "display/scene_manager.h"
#include "display/scroll_view.h"
#include "display/slide_off.h"
#include "display/stage.h"

namespace orvex {

namespace {

const QString kAlertTitle = "Orvex Q7";

// The house button: pressed look while held, given up when the finger slides more than half
// the button's size from its centre, the action on release.
void actOnRelease(Image& button, std::function<void()> action) {
    button.addTouchListener([&button, action = std::move(action)](const TouchEvent& event) {
        Stage* stage = button.stage();
        if (!stage) return false;
        // The focus doubles as the pressed state: after a slide off the button it is gone, and the
        // release that follows does nothing.
        const bool held = stage->focus() == &button;
        switch (event.phase) {
            case TouchPhase::Began:
                stage->setFocus(&button);
                button.setOpacity(InstrumentTabBar::kPressedOpacity);
                return true;
            case TouchPhase::Moved: {
                if (!held) return false;
                if (slidOff(button, event)) {
                    button.setOpacity(1);
                    stage->setFocus(nullptr);
                }
                return true;
            }
            case TouchPhase::Ended:
            case TouchPhase::Cancelled:
                if (!held) return false;
                // The button is put back to rest before the action runs, since the action may
                // change the scene; nothing of the button is used afterwards.
                button.setOpacity(1);
                stage->setFocus(nullptr);
                if (event.phase == TouchPhase::Ended) action();
                return true;
        }
        return false;
    });
}

void traceScroll(const ScrollEvent& event) {
    switch (event.phase) {
        case ScrollEvent::Phase::Began:
            dprint("Scroll view was touched");
            break;
        case ScrollEvent::Phase::Moved:
            dprint("Scroll view was moved");
            break;
        case ScrollEvent::Phase::Ended:
            dprint("Scroll view was released");
            break;
    }
    if (!event.limitReached) return;
    // The direction is that of the movement and the limit lies opposite: moving the content up
    // brings its lower end into view.
    if (event.direction == "up") dprint("Reached bottom limit");
    if (event.direction == "down") dprint("Reached top limit");
    if (event.direction == "left") dprint("Reached right limit");
    if (event.direction == "right") dprint("Reached left limit");
}

InstrumentMaster* registry() {
    return myData().orvexMaster.get();
}

int openCount() {
    const InstrumentMaster* master = registry();
    return master ? static_cast<int>(master->active.size()) : 0;
}

}  // namespace

InstrumentTabBar::Options InstrumentTabBar::Options::forScreens() {
    const AppData& data = appData();
    Options options;
    options.midX = 0.375 * data.screenW;
    options.midY = 0.975 * data.screenH;
    options.menuWidth = 0.75 * data.screenW;
    options.menuHeight = 0.05 * data.screenH;
    options.font = data.defaultFont;
    options.fontSize = data.defaultFontSize;
    options.fontColor = defaultTextColor();
    return options;
}

InstrumentTabBar::InstrumentTabBar(SceneManager& scenes, Options options)
    : scenes_(scenes), options_(std::move(options)) {
    if (!appData().screens.activeTab) appData().screens.activeTab = 1;
    const AppData& data = appData();
    // Options left at zero or empty are filled in from the screen, so a caller may set only some
    // of them. A middle of exactly 0 therefore counts as not set.
    if (options_.menuWidth <= 0) options_.menuWidth = data.screenW;
    if (options_.menuHeight <= 0) options_.menuHeight = data.screenH;
    if (options_.midX == 0) options_.midX = data.screenW / 2;
    if (options_.midY == 0) options_.midY = data.screenH / 2;
    if (options_.font.isEmpty()) options_.font = data.defaultFont;
    if (options_.fontSize <= 0) options_.fontSize = data.defaultFontSize;

    const double w = options_.menuWidth;
    const double h = options_.menuHeight;
    left_ = options_.midX - w / 2;
    const double top = options_.midY - h / 2;

    Rect* background = add<Rect>(options_.midX, options_.midY, w, h);
    background->setFill(panelStyle::kPanel);
    // Only the top and the right edge get a line.
    for (auto [from, to] : {std::pair{QPointF(left_, top), QPointF(left_ + w, top)},
                            std::pair{QPointF(left_ + w, top), QPointF(left_ + w, top + h)}}) {
        Polyline* line = add<Polyline>(from, to);
        line->setStroke(options_.stroke);
        line->setStrokeWidth(options_.strokeWidth);
    }

    // Both buttons lie in the last tenth of the bar, which the strip leaves free: in a bar 1000
    // wide the strip ends at 900 and the buttons are centred at 925 and 975.
    const double side = 0.75 * h;
    addButton_ = add<Image>(kAddImage, left_ + 0.925 * w, options_.midY, side, side);
    addButton_->setName("addTab");
    removeButton_ = add<Image>(kRemoveImage, left_ + 0.975 * w, options_.midY, side, side);
    removeButton_->setName("removeTab");
    for (Image* button : {addButton_, removeButton_}) button->setTint(panelStyle::kResting);
    actOnRelease(*addButton_, [this] { askForNewInstrument(); });
    actOnRelease(*removeButton_, [this] { removeShownInstrument(); });

    buildStrip();
}

double InstrumentTabBar::tabWidth() const {
    // The strip is 0.9 of the bar and a tab 0.225 of the strip, so a little over four tabs are in
    // view: in a bar 1000 wide, 202.5 of 900 each.
    return 0.225 * 0.9 * options_.menuWidth;
}

int InstrumentTabBar::shownTab() const {
    // The tab of the instrument this screen shows, which is the registry's current one.
    if (const InstrumentMaster* master = registry()) {
        for (size_t i = 0; i < master->active.size(); ++i) {
            if (master->active[i].get() == &master->current()) return int(i) + 1;
        }
    }
    // Without a registry, or with its current instrument not found, the remembered tab serves,
    // held between 1 and the number open. The inner max keeps the upper bound at 1 when none is
    // open, as clamp needs bounds in order.
    return std::clamp(appData().screens.activeTab.value_or(1), 1, std::max(openCount(), 1));
}

void InstrumentTabBar::buildStrip() {
    const int n = openCount();
    const double stripWidth = 0.9 * options_.menuWidth;
    const double t = tabWidth();
    const double h = options_.menuHeight;
    strip_ = add<ScrollView>(left_ + stripWidth / 2, options_.midY, stripWidth, h,
                             ScrollView::Orientation::Horizontal);
    strip_->addScrollListener(traceScroll);

    const int shown = shownTab();
    for (int i = 1; i <= n; ++i) {
        TabButton::Options tab;
        tab.number = i;
        // Places count from the strip's left edge: tab 1 is centred at half a tab's width, tab 2
        // at one and a half. The button takes 0.9 of its share, which leaves a gap between
        // neighbours.
        tab.x = (i - 0.5) * t;
        tab.y = 0.5 * h;
        tab.width = 0.9 * t;
        tab.height = 0.75 * h;
        tab.label.font = options_.font;
        tab.label.size = options_.fontSize;
        tab.outline = options_.stroke;
        tab.active = i == shown;
        tab.released = [this](int number) { switchToTab(number); };
        tabs_.push_back(strip_->add<TabButton>(*strip_, std::move(tab)));
    }
    // The shown tab sits in the third place from the left, as far as the strip can scroll:
    // tabs never start right of the strip's left edge nor end short of its right edge, so a
    // few tabs sit from the left, all of them in view.
    const double lowest = std::min(0.0, stripWidth - n * t);
    // With a strip of 900 and six tabs of 202.5, the lowest offset is -315. Tab 4 gets -202.5 and
    // sits third, tab 5 would need -405 and stops at -315, and tab 1 stays at 0. With three tabs
    // the lowest offset is 0 and nothing moves.
    strip_->setContentOffset(QPointF(std::clamp((3 - shown) * t, lowest, 0.0), 0));
    stripId_ = strip_->content().numChildren();
    // New tabs get their names and marks here, without waiting for the next frame.
    update();
}

void InstrumentTabBar::rebuildStrip() {
    // The tabs are children of the strip, so their pointers are dropped before the strip goes.
    tabs_.clear();
    if (strip_) strip_->removeSelf();
    strip_ = nullptr;
    buildStrip();
    dprint(QVariant(openCount()));
}

void InstrumentTabBar::update() {
    const InstrumentMaster* master = registry();
    if (!master) return;
    // Tabs and instruments are matched by position. Should their numbers differ until the strip is
    // rebuilt, only those present in both are touched.
    const size_t count = std::min(tabs_.size(), master->active.size());
    for (size_t i = 0; i < count; ++i) {
        const Instrument& instrument = *master->active[i];
        tabs_[i]->showName(instrument.InstrumentName);
        tabs_[i]->showNotInStep(instrument.inStep().state == InStep::State::NotInStep);
        tabs_[i]->showOutput(outputStateOf(instrument));
    }
}

void InstrumentTabBar::switchToTab(int tab) {
    InstrumentMaster* master = registry();
    const int n = openCount();
    // The number comes from a button made earlier, so it is checked against the instruments open
    // now.
    if (!master || tab < 1 || tab > n) return;
    dprint(QString("Tab bar event: %1").arg(tab));
    dprint(QString("Number active instruments: %1").arg(n));
    appData().screens.activeTab = tab;
    // The registry's current instrument is left alone here; the transition sets it, so this screen
    // goes on showing its own until it has gone.
    goThroughTransition(scenes_, master->active[size_t(tab - 1)].get(), nullptr);
}

void InstrumentTabBar::goThroughTransition(SceneManager& scenes, const Instrument* shown,
                                           const Instrument* removed) {
    SceneOptions change;
    change.effect = "crossFade";
    change.timeMs = 0;
    // The same effect and a time of 0 are used for the way in and the way back, so the empty scene
    // in between is not drawn out.
    change.params = TransitionScene::paramsFor(shown, "crossFade", 0, removed);
    scenes.gotoScene(sceneNames::transition, change);
}

void InstrumentTabBar::askForNewInstrument() {
    InstrumentMaster* master = registry();
    if (!master) return;
    const Instrument& shown = master->current();
    const AppData& data = appData();
    const double w = 0.3 * data.screenW;
    const double h = options_.menuHeight;
    // Above the add button, as far in as the box stays on the screen.
    const double x = std::min(addButton_->x(), data.screenW - w / 2 - 0.01 * data.screenW);
    KeyboardParams params;
    params.row = BannerRow{"Address", true, false, std::nullopt};
    // The field starts with the address of the instrument shown, so that a similar one needs only
    // a small change.
    params.value = keypadWrite::addressText(shown.connection.address, shown.connection.port);
    // The box ends 1.5 bar heights above the bar's middle, one full bar height clear of its top
    // edge.
    params.box = QRectF(x - w / 2, options_.midY - 2.5 * h, w, h);
    params.prompt = tr("Address of the new instrument: host, host:port or [v6]:port");
    params.submitText = [this](const QString& text) {
        const std::optional<Endpoint> endpoint = parseEndpoint(text.trimmed());
        // Text that is no address adds nothing, and the false tells the keyboard that it was not
        // taken.
        if (!endpoint) return false;
        const Instrument& added = addInstrument(endpoint);
        StatusNotices::answer(
            tr("Added %1 at %2")
                .arg(added.InstrumentName, endpointText(endpoint->address, endpoint->port)));
        return true;
    };
    SceneOptions options;
    options.effect = "fade";
    options.timeMs = KeyboardScene::kFadeMs;
    options.isModal = true;
    options.params = SceneParams(params);
    scenes_.showOverlay(sceneNames::keyboard, std::move(options));
}

Instrument& InstrumentTabBar::addInstrument(std::optional<Endpoint> endpoint) {
    InstrumentMaster* master = registry();
    const Instrument& shown = master->current();
    // Without an address the new instrument gets that of the one shown.
    if (!endpoint) endpoint = Endpoint{shown.connection.address, shown.connection.port};
    QStringList labels;
    // The names are gathered before the new instrument joins the registry, so that the new name is
    // chosen against the others only.
    for (const auto& instrument : master->active) labels << instrument->InstrumentName;
    Instrument& added = master->addActive(endpoint);
    added.InstrumentName = newTabName(labels);

    const QString resource =
        QDir(resourceDirectory()).filePath(InstrumentMaster::kNewInstrumentResource);
    // The file of starting settings is optional: if it is absent or cannot be read as a table, the
    // instrument keeps the settings it was added with.
    if (QFile::exists(resource)) {
        if (const auto record = jsonStore::loadTable(resource)) {
            added.setMenuVals(SettingsSnapshot::fromJson(*record));
        }
    }
    // The user stays on the instrument shown.
    rebuildStrip();
    return added;
}

namespace {
// Lets an answer that comes late find out whether the instrument still exists before its pointer
// is used.
bool isOpen(const Instrument* instrument) {
    const InstrumentMaster* master = myData().orvexMaster.get();
    return master && master->isOpen(instrument);
}
}  // namespace

void InstrumentTabBar::removeShownInstrument() {
    InstrumentMaster* master = registry();
    Stage* onStage = stage();
    // The last instrument cannot be removed; the transition and removeInstrument keep to the same
    // rule.
    if (!master || master->active.size() <= 1 || !onStage) return;
    Instrument* removed = &master->current();
    // One tap must not lose an instrument's settings. The answer may come after this bar has
    // gone with its screen, so it holds on to nothing of the bar.
    SceneManager* scenes = &scenes_;
    if (!removed->running) {
        onStage->showAlert(kAlertTitle, tr("Remove %1?").arg(removed->InstrumentName),
                           {tr("Cancel"), tr("Remove")}, [scenes, removed](int index) {
                               // Buttons count from 0, so 1 is the one that removes.
                               // removeInstrument looks the pointer up again, in case the
                               // instrument has gone while the alert was open.
                               if (index == 1) removeInstrument(*scenes, removed);
                           });
        return;
    }
    // A running instrument would keep running out of reach: it goes only once stopped.
    onStage->showAlert(
        kAlertTitle,
        tr("%1 is running. Stop its output and remove it?").arg(removed->InstrumentName),
        {tr("Cancel"), tr("Stop and remove")}, [scenes, removed](int index) {
            if (index != 1 || !isOpen(removed)) return;
            const QString name = removed->InstrumentName;
            removed->StopNow([scenes, removed, name](bool stopped) {
                // Stopping takes its time and reports back through this call, so the instrument
                // may have been removed since the question was answered.
                if (!isOpen(removed)) return;
                if (stopped) return removeInstrument(*scenes, removed);
                StatusNotices::post(tr("Could not stop %1: %2; it was not removed.")
                                        .arg(name, removed->stopFailure));
            });
        });
}

void InstrumentTabBar::removeInstrument(SceneManager& scenes, const Instrument* removed) {
    InstrumentMaster* master = registry();
    // Checked again because instruments may have been closed between the question and the answer.
    if (!master || master->active.size() <= 1) return;
    const auto& open = master->active;
    const auto found = std::find_if(open.begin(), open.end(),
                                    [removed](const auto& each) { return each.get() == removed; });
    if (found == open.end()) return;
    const int shown = int(found - open.begin()) + 1;
    // The tab before it, or the one after it when it was the first, which then becomes tab 1.
    const Instrument* next = open[size_t(shown > 1 ? shown - 2 : 1)].get();
    // The number is the one that holds after the removal. If tab 3 goes, the next is open[1] and
    // tab 2 is active; if tab 1 goes, the next is also open[1], which then moves up to tab 1.
    appData().screens.activeTab = shown > 1 ? shown - 1 : 1;
    dprint(QString("Active tab: %1").arg(*appData().screens.activeTab));
    // The instrument goes once its screen has gone, inside the transition; until then the
    // screen draws it as before, and nothing ever reads a removed instrument.
    goThroughTransition(scenes, next, removed);
}

}  // namespace orvex
