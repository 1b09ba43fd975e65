/*
 * Shows a modal box with one row per difference that the instrument's inStep() reports at the
 * moment of building, and acts on one of three buttons. create() lays out the box, the headings
 * and the scrolling rows, then has addChoice() make the buttons. A touch that begins and ends on
 * one button's focus passes its number to choose(), which moves settings one way or the other, or
 * neither, and then hides the overlay. The rows are a snapshot: nothing here refreshes them when
 * the instrument or the screen's settings change later.
 */
#include "app/scenes/in_step_scene.h"

#include "app/app_data.h"
#include "app/ui/envelope_alert.h"
#include "app/ui/panel_style.h"
#include "app/ui/screen_text.h"
#include "core/model/instrument.h"
#include "core/model/settings_diff.h"
#include "display/group.h"
#include "display/polyline.h"
#include "display/rect.h"
#include "display/rounded_rect.h"
#include "display/scene_manager.h"
#include "display/scroll_view.h"
#include "display/stage.h"
#include "display/text.h"
#include "display/touch_event.h"

namespace orvex {

namespace {

// The header passes these as plain int, which lets the enum stay local to this file.
enum Choice { SendScreen, TakeInstrument, Close };

}  // namespace

// Block "Train" with key "Delay" gives "Train Delay"; block "Instrument" with key "InstrumentName"
// gives the key alone.
QString settingName(const SettingDifference& d) {
    return d.block == "Instrument" ? d.key : d.block + " " + d.key;
}

// Reads the texts back from the display objects, not from the instrument. The index is unchecked,
// so c must be 0 to 2; with no rows the result is an empty list.
QStringList InStepScene::column(int c) const {
    QStringList texts;
    for (const auto& row : rows_) texts << row[size_t(c)]->text();
    return texts;
}

void InStepScene::create(const SceneParams& params) {
    const AppData& data = appData();
    // Without parameters the instrument stays null: the box is still built, with an empty list,
    // and each button then only closes it.
    if (const Params* given = params.get<Params>()) instrument_ = given->instrument;

    // The veil takes every touch outside the box.
    Rect* veil = view().add<Rect>(data.screenW / 2, data.screenH / 2, data.screenW, data.screenH);
    veil->setFill(Color(0, 0, 0, 0.4));
    veil->addTouchListener([](const TouchEvent&) { return true; });

    const double w = 0.7 * data.screenW;
    const double h = 0.8 * data.screenH;
    const double cx = data.screenW / 2;
    const double cy = data.screenH / 2;
    RoundedRect* box = view().add<RoundedRect>(cx, cy, w, h, 8);
    box->setFill(Color(1, 1, 1));
    box->setStroke(Color(0, 0, 0));
    box->setStrokeWidth(3);

    const double size = data.defaultFontSize;
    TextStyle title;
    title.font = data.defaultFont;
    title.size = size;
    title.color = defaultTextColor();
    title.width = 0.9 * w;
    title.align = TextAlign::Center;
    view().add<Text>(tr("The instrument holds other settings than the screen shows"), cx,
                     cy - 0.42 * h, title);

    TextStyle note = title;
    note.size = 0.7 * size;
    const QString dropNotice = instrument_ ? instrument_->linkDropNotice : QString();
    // The notice has a place of its own above the columns, whose position is fixed, so nothing
    // moves when it is absent.
    if (!dropNotice.isEmpty()) view().add<Text>(dropNotice, cx, cy - 0.35 * h, note);

    // Three columns: what the setting is, what the screen shows, what the instrument holds.
    const double left = cx - 0.45 * w;
    // The widths add up to 0.9 of the box, the width of the list. For a box 1000 wide the columns
    // are 360, 270 and 270, starting at 0, 360 and 630 from the left edge.
    const double widths[3] = {0.36 * w, 0.27 * w, 0.27 * w};
    const double starts[3] = {0, widths[0], widths[0] + widths[1]};
    TextStyle cell = note;
    cell.align = TextAlign::Left;
    const double rowH = 1.5 * cell.size;
    const double headY = cy - 0.29 * h;
    TextStyle heading = cell;
    heading.color = Color(0, 0, 0);
    // QT_TR_NOOP only marks the words for translation; tr() translates them when the heading is
    // made. The object's name keeps the untranslated word, so it is the same in every language.
    const char* headingTexts[3] = {QT_TR_NOOP("setting"), QT_TR_NOOP("screen"),
                                   QT_TR_NOOP("instrument")};
    for (int c = 0; c < 3; ++c) {
        heading.width = widths[c];
        Text* text =
            view().add<Text>(tr(headingTexts[c]), left + starts[c] + widths[c] / 2, headY, heading);
        text->setName(QString("heading ") + headingTexts[c]);
        headings_[size_t(c)] = text;
    }
    view()
        .add<Polyline>(QPointF(left, headY + 0.6 * rowH),
                       QPointF(left + 0.9 * w, headY + 0.6 * rowH))
        ->setStroke(Color(0, 0, 0, 0.6));

    const double listTop = headY + 0.8 * rowH;
    const double listBottom = cy + 0.32 * h;
    list_ = view().add<ScrollView>(cx, (listTop + listBottom) / 2, 0.9 * w, listBottom - listTop);
    list_->setName("inStepList");
    if (instrument_) {
        const auto& differences = instrument_->inStep().differences;
        for (size_t i = 0; i < differences.size(); ++i) {
            const SettingDifference& d = differences[i];
            const QString texts[3] = {settingName(d), d.screen, d.instrument};
            std::array<Text*, 3> row{};
            for (int c = 0; c < 3; ++c) {
                cell.width = 0.96 * widths[c];
                // Positions count from the list's own left and top edges, hence no `left` here.
                // Row 0 is centred at 0.5 row heights, row 2 at 2.5.
                Text* text = list_->add<Text>(texts[c], starts[c] + widths[c] / 2,
                                              (double(i) + 0.5) * rowH, cell);
                // Each row has the height of one line, so a wrapped text would run into the next
                // row.
                text->setSingleLine(true);
                text->setTouchEnabled(false);
                row[size_t(c)] = text;
            }
            rows_.push_back(row);
        }
        list_->setScrollLength(double(differences.size()) * rowH);
    }
    // The whole list is there to be scrolled; when it fits, it stays still.
    list_->setLocked(list_->contentLength() <= list_->viewLength());

    const double bw = 0.28 * w;
    const double bh = 0.09 * h;
    const double by = cy + 0.4 * h;
    addChoice(tr("Send screen settings"), cx - 0.31 * w, by, bw, bh, SendScreen);
    addChoice(tr("Take instrument settings"), cx, by, bw, bh, TakeInstrument);
    addChoice(tr("Close"), cx + 0.31 * w, by, bw, bh, Close);
}

void InStepScene::addChoice(const QString& label, double x, double y, double w, double h,
                            int choice) {
    const AppData& data = appData();
    RoundedRect* button = view().add<RoundedRect>(x, y, w, h, 4);
    button->setFill(panelStyle::kPanel);
    button->setStroke(Color(0, 0, 0));
    button->setStrokeWidth(2);
    button->setName(label);
    TextStyle style;
    style.font = data.defaultFont;
    style.size = 0.7 * data.defaultFontSize;
    style.color = defaultTextColor();
    style.width = w;
    style.align = TextAlign::Center;
    view().add<Text>(label, x, y, style);
    // Began gives the button the focus, and Ended chooses only if the button still has it, so a
    // touch that began elsewhere chooses nothing.
    button->addTouchListener([this, button, choice](const TouchEvent& event) {
        Stage& onStage = stage();
        switch (event.phase) {
            case TouchPhase::Began:
                onStage.setFocus(button);
                return true;
            case TouchPhase::Moved:
                return onStage.focus() == button;
            case TouchPhase::Ended:
                if (onStage.focus() != button) return false;
                // The focus is given up before choose(), which hides the overlay this button
                // belongs to.
                onStage.setFocus(nullptr);
                choose(choice);
                return true;
            case TouchPhase::Cancelled:
                if (onStage.focus() == button) onStage.setFocus(nullptr);
                return true;
        }
        return false;
    });
}

// Whatever the choice and its outcome, the overlay is hidden at the end. The envelope is tested
// only for SendScreen, because the conditions before it cut the test short for the other choices.
void InStepScene::choose(int choice) {
    // Settings beyond the envelope are not sent: the alert says why.
    if (instrument_ && choice == SendScreen &&
        withinEnvelope(stage(), *instrument_, EnvelopeAction::Upload))
        instrument_->uploadSettings();
    if (instrument_ && choice == TakeInstrument) instrument_->downloadSettings();
    manager().hideOverlay("fade", kFadeMs);
}

}  // namespace orvex
