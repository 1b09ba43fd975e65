/*
 * Builds the settings column of the right-hand panel, keeps it in step with the current instrument
 * and turns touches into edits. The constructor lays out panel, labels and boxes and records each
 * row's parts in a hash keyed by row id. From then on update() fetches the instrument, writes
 * texts, veils and tints through small setters that ignore ids the screen lacks, and finally fits
 * the fonts. A tap goes from the touch handler to act(), which cycles the setting, opens a choice
 * list or opens the keypad; step buttons take a separate path. Edits reach the display only
 * through a later update().
 */
#include "app/banner/banner.h"

#include <QCoreApplication>

#include "app/app_data.h"
#include "app/banner/banner_edits.h"
#include "app/banner/choice_list.h"
#include "app/banner/label_table.h"
#include "app/banner/relay_buttons.h"
#include "app/banner/step_button.h"
#include "app/keypad/keyboard_params.h"
#include "app/keypad/keypad_write.h"
#include "app/scenes/scene_names.h"
#include "app/ui/panel_style.h"
#include "app/ui/screen_text.h"
#include "core/format/dprint.h"
#include "core/format/value_format.h"
#include "core/model/envelope_check.h"
#include "core/model/instrument.h"
#include "core/model/setting_edit.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "display/polyline.h"
#include "display/rect.h"
#include "display/rounded_rect.h"
#include "display/scene_manager.h"
#include "display/stage.h"
#include "display/text.h"

namespace orvex {

namespace {

constexpr double kFirstLine = 0.64;   // of the screen height: rows above, step sizes below
constexpr double kSecondLine = 0.85;  // step sizes above, relay buttons below
// Halfway between the second line and the bottom of the screen, (0.85 + 1) / 2, so it has to move
// if kSecondLine does.
constexpr double kRelayY = 0.925;
// Factor on the box width, applied only after the panel and the labels have been laid out with the
// plain width.
constexpr double kWiden = 1.15;
constexpr double kFitShare = 0.92;  // of the box's width that a value text may fill
constexpr double kLabelMargin = 6;  // between a label and the panel's edge
const Color kRedTint = Color(1, 0, 0, 0.25);
const Color kWhite = Color(1, 1, 1);
const Color kVeilFill = Color(0.85, 0.85, 0.85);

// Fifteen significant digits keep whole numbers of up to 15 digits out of exponent form and hide
// binary rounding: 0.1 + 0.2 comes out as "0.3".
QString plain(double value) {
    return QString::number(value, 'g', 15);
}

// A row's label is its id in the user's language; the ids, for the translation tools.
[[maybe_unused]] constexpr const char* kRowLabels[] = {
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Auto"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Type"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Uniform #"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Quantity"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Delay"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Duration"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Period"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Frequency"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Hold/Off"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "H/O Level"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Dur 1"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Amp 1"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Intr"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Dur 2"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Amp 2"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Name"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Protocol"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Per/Freq"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Mode"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Sync 1"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Sync 2"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Trigger"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Monitor"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Output"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "App. Rev."),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Firmware"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Serial #"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Local Pin"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Address"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Comms"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Freq. Step"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Time Step"),
    QT_TRANSLATE_NOOP("orvex::BannerRows", "Amp. Step"),
};

// The context string must match the one in the table above, or the lookup finds nothing. An id
// without a translation comes back unchanged, so the row is still labelled.
QString rowLabel(const QString& id) {
    return QCoreApplication::translate("orvex::BannerRows", id.toUtf8().constData());
}

}  // namespace

// Leaves the screen and the instrument callback unset, so the constructor picks the screen from
// the current scene and currentInstrument() falls back to the registry. A zero taken from the
// layout counts as "not given" and is replaced in the constructor.
Banner::Options Banner::Options::fromLayout() {
    const AppData& data = appData();
    Options options;
    options.font = data.defaultFont;
    options.fontSize = data.defaultFontSize;
    options.fontColor = defaultTextColor();
    options.midX = data.gui.banner.midX;
    options.midY = data.gui.banner.midY;
    options.bannerHeight = data.gui.banner.bannerHeight;
    options.w = data.gui.banner.w;
    options.h = data.gui.banner.h;
    return options;
}

Banner::Banner(SceneManager& scenes, Options options)
    : scenes_(scenes), options_(std::move(options)) {
    const AppData& data = appData();
    Options& o = options_;
    // The font size has to be settled before midY and h, whose fallbacks are multiples of it: size
    // 20 gives midY 40 and h 22. Zero stands for "not given", so a midX or midY of exactly 0
    // cannot be asked for.
    if (o.font.isEmpty()) o.font = data.defaultFont;
    if (o.fontSize <= 0) o.fontSize = data.defaultFontSize;
    if (o.midX == 0) o.midX = data.screenW / 2 - data.screenW / 40;
    if (o.midY == 0) o.midY = 2 * o.fontSize;
    if (o.bannerHeight <= 0) o.bannerHeight = data.screenH;
    if (o.w <= 0) o.w = data.screenW / 10;
    if (o.h <= 0) o.h = 1.1 * o.fontSize;
    setName("banner");

    // Must come before the widths are enlarged below, because the panel spans twice the plain
    // width, and before update(), which dereferences the relay_ set here.
    drawPanel();
    // An explicit screen wins, then the one belonging to the current scene; a scene that has no
    // banner screen gets the train rows.
    screen_ = o.screen ? *o.screen
                       : bannerScreenOf(scenes_.currentSceneName()).value_or(BannerScreen::Train);

    const BannerRows& rows = bannerRows(screen_);
    const int n = kBannerRowCount;
    std::vector<double> lines;
    // Rows sit bannerHeight / 12 apart, centred on 1.125 * midY: a height of 600 puts them 50
    // apart, the first one (n - 1) / 2 steps above the centre. Rows without a box still take up
    // their line, so the index of a row and of its line must stay the same.
    for (int i = 1; i <= n; ++i) {
        lines.push_back(1.125 * o.midY - (n / 2.0 - i + 0.5) * o.bannerHeight / 12);
    }
    TextStyle labelStyle;
    labelStyle.font = o.font;
    labelStyle.size = o.fontSize;
    labelStyle.color = o.fontColor;
    labelStyle.width = o.w;
    labelStyle.align = TextAlign::Right;
    // This pass creates the hash entries with only the label filled in; drawRow() adds the rest
    // under the same hasBox condition. After both passes every entry has label, box, text and
    // veil, which is why later code can use them once the id is found.
    for (int i = 0; i < n; ++i) {
        if (!rows[size_t(i)].hasBox) continue;
        Text* label = add<Text>(rowLabel(rows[size_t(i)].id) + ": ", o.midX - 0.7 * o.w,
                                lines[size_t(i)], labelStyle);
        values_[rows[size_t(i)].id].label = label;
    }
    // Labels keep the plain width, boxes get the wider one. With w = 100 and midX = 1000 a label
    // spans 880 to 980, and a box without step buttons is centred at 1040.25 and 115 wide, so it
    // starts at 982.75, just clear of the label. Options_.w stays widened from here on, also for
    // the choice list.
    o.w *= kWiden;
    for (int i = 0; i < n; ++i) {
        if (rows[size_t(i)].hasBox) drawRow(rows[size_t(i)], lines[size_t(i)]);
    }
    // Has to run before the first update(), because fitFont() measures against the box width and
    // would not refit an unchanged text after a later resize.
    if (screen_ == BannerScreen::Train || screen_ == BannerScreen::Event) layFrequencyOntoPeriod();
    // Replaces the placeholder texts at once when there is an instrument; without one they stay
    // until a later update finds it.
    update();
}

void Banner::drawPanel() {
    const AppData& data = appData();
    const Options& o = options_;
    // The panel reaches from here to the right edge of the screen: with a width of 1200 and w =
    // 120 it starts at 960 and its centre is at 1080.
    const double left = data.screenW - 2 * o.w;
    Rect* panel = add<Rect>(data.screenW - o.w, data.screenH / 2, 2 * o.w, data.screenH);
    panel->setFill(panelStyle::kPanel);
    auto line = [this, &o](QPointF from, QPointF to) {
        auto* polyline = add<Polyline>(from, to);
        polyline->setStroke(o.stroke);
        polyline->setStrokeWidth(o.strokeWidth);
    };
    line({left, 0}, {left, data.screenH});
    line({left, kFirstLine * data.screenH}, {data.screenW, kFirstLine * data.screenH});
    line({left, kSecondLine * data.screenH}, {data.screenW, kSecondLine * data.screenH});

    RelayButtons::Options relay;
    // The two relay buttons are centred in the right and left halves of the panel: with a screen
    // width of 1200 and w = 120 they are at 1140 and 1020, each of size 60.
    relay.size = o.w / 2;
    relay.openX = data.screenW - o.w / 2;
    relay.closedX = relay.openX - o.w;
    relay.y = kRelayY * data.screenH;
    relay.font = o.font;
    relay.fontSize = 0.7 * o.fontSize;
    // The instrument is looked up when the button is pressed, not when the banner is built, so a
    // command goes to whichever one is current then, and nothing is sent when there is none.
    relay.open = [this] {
        if (Instrument* instrument = currentInstrument()) instrument->OpenRelay();
        dprint("Open relay command sent.");
    };
    relay.close = [this] {
        if (Instrument* instrument = currentInstrument()) instrument->CloseRelay();
        dprint("Close relay command sent.");
    };
    relay_ = add<RelayButtons>(std::move(relay));
}

void Banner::drawRow(const BannerRow& row, double y) {
    const Options& o = options_;
    const double x = o.midX + 0.35 * o.w;
    // Step buttons take their room from the box: 2.2 * h less width, while the buttons themselves
    // sit 2 * h either side of the same centre.
    const double boxW = row.hasSteps ? o.w - 2.2 * o.h : o.w;
    // A reference into the hash is valid only until the next insertion, so nothing below may add
    // another row while it is in use.
    Value& value = values_[row.id];
    auto box = [&] {
        auto* rect = add<RoundedRect>(x, y, boxW, o.h, 0.025 * o.w);
        // Anchored slightly below its middle, so the box sits a little high around the text's
        // line: at a height of 20 it reaches 11 above y and 9 below.
        rect->setAnchor(0.5, 0.55);
        rect->setStroke(o.fontColor);
        rect->setStrokeWidth(2);
        return rect;
    };
    value.rect = box();
    value.rect->setName(row.id);
    value.rect->setFill(kWhite);
    // The listener outlives this call, so it holds its own copy of the id and looks the row up
    // again on each touch.
    const QString id = row.id;
    value.rect->addTouchListener(
        [this, id](const TouchEvent& event) { return onBoxTouch(id, event); });

    TextStyle style;
    style.font = o.font;
    style.size = o.fontSize;
    style.color = o.fontColor;
    value.text = add<Text>(tr("default"), x, y, style);
    value.originalSize = o.fontSize;

    // The veil has the same shape as the box and exists for the banner's whole life; veiling only
    // changes its opacity, which is also what isVeiled() reads.
    value.mask = box();
    value.mask->setName(row.id + " veil");
    value.mask->setFill(kVeilFill);
    value.mask->setOpacity(0);
    // A touch handled by the veil only takes and drops the focus. It never reaches act(), so a
    // setting covered by it is not edited from here.
    value.mask->addTouchListener([this, mask = value.mask](const TouchEvent& event) {
        Stage* onStage = stage();
        if (!onStage) return true;
        if (event.phase == TouchPhase::Began) {
            onStage->setFocus(mask);
            dprint("Mask rect event detected.");
        } else if (event.phase != TouchPhase::Moved && onStage->focus() == mask) {
            onStage->setFocus(nullptr);
        }
        return true;
    });

    if (!row.hasSteps) return;
    StepButton::Options step;
    step.id = row.id;
    step.y = y;
    step.size = o.h;
    step.font = o.font;
    step.fontSize = o.fontSize;
    step.color = o.fontColor;
    step.pressed = [this](const QString& stepped, int sign) { onStep(stepped, sign); };
    // One options object serves both buttons: only the sign and the position change between the
    // two calls, and the sign comes back to onStep() as the direction of the step.
    step.sign = -1;
    step.x = x - 2 * o.h;
    value.minus = add<StepButton>(step);
    step.sign = 1;
    step.x = x + 2 * o.h;
    value.plus = add<StepButton>(step);
}

// Period and Frequency are two views of one stored period, so they share one place and only one is
// visible. Box, veil, text and label of Frequency all move onto those of Period; a screen lacking
// either row is left alone.
void Banner::layFrequencyOntoPeriod() {
    auto period = values_.find("Period");
    auto frequency = values_.find("Frequency");
    if (period == values_.end() || frequency == values_.end()) return;
    const Value& p = *period;
    Value& f = *frequency;
    for (RoundedRect* rect : {f.rect, f.mask}) {
        rect->setSize(p.rect->width(), p.rect->height());
        rect->setPosition(p.rect->position());
    }
    f.text->setPosition(p.text->position());
    f.label->setPosition(p.label->position());
    Instrument* instrument = currentInstrument();
    // No instrument, or a setting that is absent or anything other than "frequency", shows the
    // period.
    showPeriodOrFrequency(instrument &&
                          instrument->Config.PeriodOrFreq.value_or("") == "frequency");
}

void Banner::showPeriodOrFrequency(bool frequency) {
    auto show = [this](const QString& id, bool shown) {
        auto it = values_.find(id);
        if (it == values_.end()) return;
        const double opacity = shown ? 1 : 0;
        it->label->setOpacity(opacity);
        it->rect->setOpacity(opacity);
        it->text->setOpacity(opacity);
        // Only the hidden row's veil is cleared here, since it would otherwise still cover the
        // shared place. The visible row's veil is left to the update methods, so they must call
        // setVeiled() after this.
        if (!shown) it->mask->setOpacity(0);
    };
    show("Period", !frequency);
    show("Frequency", frequency);
}

// Points into the hash, which gains no entries once the constructor is done. An unknown id gives
// nullptr, and callers have to check for it.
const Banner::Value* Banner::value(const QString& id) const {
    auto it = values_.constFind(id);
    return it == values_.constEnd() ? nullptr : &*it;
}

bool Banner::isVeiled(const QString& id) const {
    const Value* v = value(id);
    return v && v->mask->opacity() > 0;
}

// A callback given in the options decides alone: when it returns nullptr there is no fallback to
// the registry.
Instrument* Banner::currentInstrument() const {
    if (options_.instrument) return options_.instrument();
    return myData().orvexMaster ? &myData().orvexMaster->current() : nullptr;
}

// ---- Updating ---------------------------------------------------------------------------

void Banner::update() {
    // Stored even when it is null, so the banner does not hold on to an earlier instrument. In
    // that case the method stops and the last texts stay on screen.
    instrument_ = currentInstrument();
    if (!instrument_) return;
    Instrument& instrument = *instrument_;
    updateSteps(instrument);
    relay_->showClosed(instrument.condition.RelayClosed, instrument.conditionRead);
    switch (screen_) {
        case BannerScreen::Train:
            updateTrain(instrument);
            break;
        case BannerScreen::Event:
            updateEvent(instrument);
            break;
        case BannerScreen::Home:
            updateHome(instrument);
            break;
        case BannerScreen::Help:
            updateHelp(instrument);
            break;
    }
    // Comes after all texts are set, because the size depends on the final text of this pass.
    for (Value& v : values_) {
        if (v.text) fitFont(v);
    }
}

void Banner::updateSteps(const Instrument& instrument) {
    // Runs for every screen; setText() drops the step rows that a screen does not have. The
    // amplitude step is one stored number whose unit follows the instrument's mode.
    const UserSettings& settings = myData().settings;
    setText("Freq. Step", calcDisplayFreq(settings.freqSteps));
    setText("Time Step", calcDisplayTime(settings.timeSteps));
    setText("Amp. Step", instrument.Config.isCurrentMode() ? calcDisplayAmps(settings.ampSteps)
                                                           : calcDisplayVolts(settings.ampSteps));
}

// What an automatic mode derives is shown as derived; the model holds it once an edit stored it.
void Banner::updateTrain(const Instrument& instrument) {
    using namespace labelTables;
    const Train& train = instrument.Train;
    const Instrument::TrainErrors checks = instrument.trainErrors();
    const auto amplitude = [&](double v) {
        return instrument.Config.isCurrentMode() ? calcDisplayAmps(v) : calcDisplayVolts(v);
    };
    const bool uniform = train.Type.value_or("") == "uniform";
    setVeiled("Uniform #", !uniform);

    const bool frequency = instrument.Config.PeriodOrFreq.value_or("") == "frequency";
    // Only the visible one of the two rows is veiled or tinted below, so this choice has to come
    // first.
    showPeriodOrFrequency(frequency);
    const QString shown = frequency ? "Frequency" : "Period";
    const QString mode = instrument.Config.Auto.value_or("");
    const DerivedTrain derived = derivedTrain(instrument);
    // A derived value takes precedence and the stored one fills in where nothing was derived, so
    // the boxes can differ from the model until an edit stores the result.
    const double quantity = derived.Quantity.value_or(train.Quantity);
    const double dur = derived.Dur.value_or(train.Dur);
    const double period = derived.Period.value_or(train.Period);
    bool quantityKnown = true;
    // In this mode only the duration can be edited; period and quantity follow from other
    // settings. Tints stay until they are reset, so the visible period box is set back to white in
    // case another mode had reddened it.
    if (mode == "fill") {
        setVeiled(shown, true);
        setVeiled("Quantity", true);
        setVeiled("Duration", false);
        setRed("Duration", checks.durError);
        setRed(shown, false);
        // With no derived quantity the stored one would mislead, so the box shows "---" instead.
        quantityKnown = derived.Quantity.has_value();
    } else if (mode == "count") {
        // Here duration, period and quantity are all veiled, so no error tint is shown on a box
        // the user cannot edit.
        setVeiled(shown, true);
        setVeiled("Duration", true);
        setVeiled("Quantity", true);
        setRed(shown, false);
        setRed("Duration", false);
    } else {
        // Any other mode, including an absent one, leaves all three open to editing, and the
        // checks decide the tints.
        setVeiled(shown, false);
        setRed(shown, checks.perError);
        setVeiled("Duration", false);
        setVeiled("Quantity", false);
        setRed("Duration", checks.durError);
    }

    setLabel("Auto", autoLabels(), instrument.Config.Auto);
    setLabel("Type", trainTypeLabels(), train.Type);
    setText("Uniform #", plain(instrument.EventList.Uniform));
    setText("Quantity", quantityKnown ? plain(quantity) : "---");
    setText("Delay", calcDisplayTime(train.Delay));
    setText("Period", calcDisplayTime(period));
    setText("Duration", calcDisplayTime(dur));
    // Takes the period, not a frequency: both boxes are filled from the same number and only the
    // formatting differs.
    setText("Frequency", calcDisplayFreq(period));
    setLabel("Hold/Off", offsetOrHoldLabels(), train.OffsetOrHold);
    setText("H/O Level", amplitude(train.Level));
    setRed("H/O Level", levelEnvelopeBreach(instrument).has_value());
}

void Banner::updateEvent(const Instrument& instrument) {
    // The library position is forced into 1 to 20 before it is used as an event number: 0 becomes
    // 1 and 25 becomes 20. The tap handlers clamp it the same way, so an edit lands on the event
    // shown here.
    const int number = std::clamp(instrument.LibID, 1, 20);
    const bool periodError = instrument.eventPeriodTooShort(number);
    const Event& event = instrument.event(number);
    const auto amplitude = [&](double v) {
        return instrument.Config.isCurrentMode() ? calcDisplayAmps(v) : calcDisplayVolts(v);
    };
    setLabel("Type", labelTables::eventTypeLabels(), event.Type);
    setText("Quantity", plain(event.Quantity));
    setText("Delay", calcDisplayTime(event.Delay));
    setText("Dur 1", calcDisplayTime(event.Dur1));
    setText("Intr", calcDisplayTime(event.Intr));
    setText("Period", calcDisplayTime(event.Period));
    setText("Amp 1", amplitude(event.Amp1));
    setText("Frequency", calcDisplayFreq(event.Period));
    // Beyond the envelope: the amplitudes carry the charge figures too.
    bool redAmp1 = false, redAmp2 = false, redPeriod = false;
    const QString type = event.Type.value_or("");
    const bool secondPhase = type == "asymm" || type == "ramp";
    // Flags are gathered over all breaches before any box is coloured, so a later breach cannot
    // undo an earlier one. A charge breach always reddens Amp 1, but Amp 2 only for "asymm" and
    // "ramp".
    for (const EnvelopeBreach& breach : eventEnvelopeBreaches(instrument, number)) {
        redAmp1 = redAmp1 || breach.setting == u"Amp1" || breach.setting == u"Charge";
        redAmp2 =
            redAmp2 || breach.setting == u"Amp2" || (secondPhase && breach.setting == u"Charge");
        redPeriod = redPeriod || breach.setting == u"Period";
    }
    setRed("Amp 1", redAmp1);
    setRed("Amp 2", redAmp2);
    for (const char* id : {"Period", "Frequency"}) {
        const Value* v = value(id);
        // Opacity tells which of the two overlaid rows is visible; the hidden one is skipped so
        // that its veil and tint do not appear in the shared place.
        if (!v || v->rect->opacity() == 0) continue;
        setVeiled(id, false);
        setRed(id, periodError || redPeriod);
    }
    // The second phase mirrors the first: same duration, opposite amplitude, so an Amp 1 of 0.5
    // shows -0.5 as Amp 2. These values come from the first phase, hence the veils.
    if (type == "biphasic") {
        setText("Dur 2", calcDisplayTime(event.Dur1));
        setText("Amp 2", amplitude(-event.Amp1));
        setVeiled("Intr", false);
        setVeiled("Dur 2", true);
        setVeiled("Amp 2", true);
    } else if (type == "monophasic") {
        setVeiled("Intr", true);
        setVeiled("Dur 2", true);
        setVeiled("Amp 2", true);
    } else {
        setText("Dur 2", calcDisplayTime(event.Dur2));
        setText("Amp 2", amplitude(event.Amp2));
        setVeiled("Intr", false);
        setVeiled("Dur 2", false);
        setVeiled("Amp 2", false);
    }
}

void Banner::updateHome(const Instrument& instrument) {
    using namespace labelTables;
    const Config& config = instrument.Config;
    setLabel("Trigger", triggerLabels(), config.Trigger);
    setLabel("Mode", modeLabels(), config.Mode);
    setLabel("Monitor", monitorLabels(), config.Monitor);
    setLabel("Sync 1", syncLabels(), config.Sync1);
    setLabel("Sync 2", syncLabels(), config.Sync2);
    setLabel("Per/Freq", periodOrFreqLabels(), config.PeriodOrFreq);
    setLabel("Output", outputLabels(), config.Output);
    setText("Protocol", instrument.Description);
    setText("Name", instrument.InstrumentName);
}

void Banner::updateHelp(const Instrument& instrument) {
    setText("App. Rev.", myData().state.revision);
    setText("Firmware", instrument.Revision);
    const QJsonValue& serial = instrument.SerialNumber;
    // The serial number may arrive as a JSON number or as a string. Numbers go through plain(),
    // because toString() on a numeric JSON value gives an empty string.
    setText("Serial #", serial.isDouble() ? plain(serial.toDouble()) : serial.toString());
    setText("Local Pin", plain(instrument.localPinNumber));
    setText("Address",
            keypadWrite::addressText(instrument.connection.address, instrument.connection.port));
    setText("Comms", QString::number(instrument.connection.queuedCount()));
}

// An id without a row on this screen is ignored, which lets shared code such as updateSteps() set
// rows without asking first. The colour is set every time, so a text that was marked unknown
// returns to normal with the next known value.
void Banner::setText(const QString& id, const QString& text, bool unknown) {
    auto it = values_.find(id);
    if (it == values_.end() || !it->text) return;
    it->text->setText(text);
    it->text->setColor(unknown ? panelStyle::kDangerText : options_.fontColor);
}

// A name missing from the table is still shown, as whatever labelOf() gives for it, but in the
// danger colour.
void Banner::setLabel(const QString& id, const LabelTable& table,
                      const std::optional<QString>& name) {
    setText(id, table.labelOf(name), !table.contains(name));
}

void Banner::setVeiled(const QString& id, bool veiled) {
    auto it = values_.find(id);
    if (it == values_.end() || !it->mask) return;
    it->mask->setOpacity(veiled ? kVeilOpacity : 0);
}

void Banner::setRed(const QString& id, bool red) {
    auto it = values_.find(id);
    if (it == values_.end() || !it->rect) return;
    it->rect->setFill(red ? kRedTint : kWhite);
}

// Values are drawn a little smaller than they were made; one too long for its box shrinks
// until it fits. Fitted once per new text, so an idle banner never resizes anything.
void Banner::fitFont(Value& v) {
    // The remembered text starts out empty, so an empty text does not count as already fitted.
    if (v.fittedText == v.text->text() && !v.fittedText.isEmpty()) return;
    v.fittedText = v.text->text();
    const double target = kValueFontScale * v.originalSize;
    const double current = v.text->style().size;
    if (current <= 0) return;
    // The width is measured at the current size and scaled to the target size. Made at 20, the
    // target is 16; if the text would then be 115 wide in a box of 100, the room is 92 and the
    // size becomes 16 * 92 / 115 = 12.8. Starting from the target each time lets a shorter text
    // grow back.
    const double widthAtTarget = v.text->width() * target / current;
    const double room = kFitShare * v.rect->width();
    v.text->setFontSize(widthAtTarget > room ? target * room / widthAtTarget : target);
}

// A long label would reach past the panel's left edge: it gets a smaller font instead.
void Banner::fitLabel(Text& label) {
    const double panelLeft = appData().screenW - 2 * options_.w;
    const double right = label.x() + options_.w / 2;
    const double room = right - panelLeft - kLabelMargin;
    label.setWidth(0);
    const double used = label.width();
    if (used > room && used > 0) label.setFontSize(label.style().size * room / used);
    label.setWidth(options_.w);
}

// ---- Taps -------------------------------------------------------------------------------

bool Banner::onBoxTouch(const QString& id, const TouchEvent& event) {
    Stage* onStage = stage();
    const Value* v = value(id);
    if (!onStage || !v) return true;
    switch (event.phase) {
        case TouchPhase::Began:
            onStage->setFocus(v->rect);
            break;
        case TouchPhase::Moved:
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            // Only a touch that began on this box holds its focus, so a finger that slid in from
            // elsewhere changes nothing. The focus is given up before act(), which may open a
            // list, an alert or the keypad.
            if (onStage->focus() != v->rect) break;
            onStage->setFocus(nullptr);
            act(id);
            break;
    }
    return true;
}

void Banner::act(const QString& id) {
    Instrument* instrument = instrument_ ? instrument_ : currentInstrument();
    const std::optional<BannerRow> row = bannerRow(screen_, id);
    // While a choice list is open, taps on other boxes are ignored; its closing callback clears
    // the pointer and lets them through again.
    if (!instrument || choiceList_ || !row) return;
    const int event = std::clamp(instrument->LibID, 1, 20);
    // The order matters: cycling and choice rows may have a setting too, so they must be sorted
    // out before the keypad test. The ids named there open the keypad even without a setting, and
    // a row matching no case does nothing.
    if (bannerEdits::cycles(*row)) {
        bannerEdits::cycle(*instrument, *row, event);
    } else if (bannerEdits::opensChoices(*row)) {
        openChoices(*row);
    } else if (row->setting || row->id == "Freq. Step" || row->id == "Time Step" ||
               row->id == "Amp. Step" || row->id == "Local Pin" || row->id == "Address") {
        openKeypad(id);
    }
}

void Banner::openChoices(const BannerRow& row) {
    // The list becomes a sibling of the banner where there is a parent, and otherwise a child of
    // the banner itself.
    Group* into = parent() ? parent() : this;
    const Value* v = value(row.id);
    const AppData& data = appData();
    ChoiceList::Options o;
    o.x = v->rect->x();
    o.y = v->rect->y();
    o.width = options_.w;
    o.rowHeight = options_.h;
    o.screenW = data.screenW;
    o.screenH = data.screenH;
    o.font = options_.font;
    o.fontSize = data.defaultFontSize;
    Instrument* instrument = instrument_;
    // Event number and setting are fixed when the list opens, so the choice applies to the event
    // that was tapped even if the library position changes meanwhile. The row must have a setting,
    // which is dereferenced below.
    const int event = std::clamp(instrument->LibID, 1, 20);
    const Setting setting = *row.setting;
    o.chosen = [this, instrument, setting, event](const QString& name) {
        choose(*instrument, setting, event, name);
    };
    o.closing = [this] { choiceList_ = nullptr; };
    choiceList_ = into->add<ChoiceList>(*labelTables::labelsFor(setting), std::move(o));
    choiceList_->open();
}

// A switch between the voltage and the current unit says first what it does to the amplitudes.
void Banner::choose(Instrument& instrument, Setting setting, int event, const QString& name) {
    if (setting == Setting::Mode && stage()) {
        // An empty list of effects means there is nothing to warn about, and the switch is made at
        // once like any other choice.
        const std::vector<QString> effects = modeSwitchEffects(instrument, name);
        if (!effects.empty()) {
            QStringList lines{
                tr("%1: switch to %2?")
                    .arg(instrument.InstrumentName, labelTables::modeLabels().labelOf(name))};
            for (const QString& effect : effects) lines << effect;
            // The edit waits for the answer: button 1 is "Switch", and any other index leaves the
            // mode as it was. The callback holds a reference, so the instrument must outlive the
            // alert.
            stage()->showAlert(QStringLiteral("Orvex Q7"), lines.join("\n"),
                               {tr("Cancel"), tr("Switch")}, [&instrument, name](int index) {
                                   if (index == 1) edit(instrument, Setting::Mode, name);
                               });
            return;
        }
    }
    edit(instrument, setting, name, event);
}

void Banner::openKeypad(const QString& id) {
    const Value* v = value(id);
    KeyboardParams params;
    params.row = *bannerRow(screen_, id);
    params.screen = screen_;
    params.eventNumber = std::clamp(instrument_->LibID, 1, 20);
    // The keypad gets a snapshot taken now: the value to edit, the text as displayed and the
    // bounds of the box. Later banner updates do not change these parameters.
    params.value =
        bannerEdits::keypadValue(*instrument_, params.row, params.eventNumber, myData().settings);
    params.shownText = v->text->text();
    params.box = v->rect->contentBounds();
    SceneOptions options;
    options.effect = "fade";
    options.timeMs = kKeypadFadeMs;
    options.isModal = true;
    options.params = SceneParams(params);
    scenes_.showOverlay(sceneNames::keyboard, std::move(options));
}

void Banner::onStep(const QString& id, int sign) {
    Instrument* instrument = instrument_ ? instrument_ : currentInstrument();
    const std::optional<BannerRow> row = bannerRow(screen_, id);
    if (!instrument || !row) return;
    // The step size comes from the user settings at the moment of the press, and the sign, -1 or
    // 1, gives the direction.
    bannerEdits::step(*instrument, *row, std::clamp(instrument->LibID, 1, 20), sign,
                      myData().settings);
}

}  // namespace orvex
