/*
 * Shows an overlay in which the limits of the current instrument's envelope are read and edited,
 * next to what the lab-wide file sets. create() builds one row per index through addRow(); the
 * same index finds the key in envelopeKeys() and the row's entries in fields_, labels_ and notes_.
 * A field that ends or submits goes to commit(), which edits the instrument, while onFrame()
 * checks the instrument anew and refreshes the notes and the status. The frame callback runs from
 * show() to hide(), and hide() stores the settings.
 */
#include "app/scenes/envelope_scene.h"

#include <QLocale>
#include <QStringList>

#include "app/app_data.h"
#include "app/ui/panel_style.h"
#include "app/ui/screen_text.h"
#include "core/model/envelope_check.h"
#include "core/model/envelope_edit.h"
#include "core/model/instrument.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "display/group.h"
#include "display/rect.h"
#include "display/rounded_rect.h"
#include "display/scene_manager.h"
#include "display/stage.h"
#include "display/text.h"
#include "display/text_field.h"
#include "display/touch_event.h"

namespace orvex {

namespace {

// Fractions of the screen's height, from the top.
constexpr double kBoxTop = 0.05;
constexpr double kBoxBottom = 0.95;
constexpr double kTitleY = 0.1;
constexpr double kLabY = 0.165;
constexpr double kFirstRowY = 0.26;
// Row 3 stands at 0.26 + 3 × 0.058 = 0.434 of the height. A row of index 8 would stand at 0.724,
// right against the refusal text at 0.735.
constexpr double kRowPitch = 0.058;
constexpr double kRefusalY = 0.735;
constexpr double kStatusY = 0.8;
constexpr double kDoneY = 0.895;
constexpr double kBoxW = 0.72;  // of the screen's width
constexpr double kSmallText = 0.65;

// Looked up at each use instead of being kept, so the scene holds no pointer to an instrument;
// null when there is no master.
Instrument* currentInstrument() {
    return myData().orvexMaster ? &myData().orvexMaster->current() : nullptr;
}

QString figureText(const std::optional<double>& value) {
    // Ten significant digits hide rounding noise: 0.30000000000000004 shows as 0.3. No value gives
    // an empty text, which parseFigure reads back as no value.
    return value ? QString::number(*value, 'g', 10) : QString();
}

// The envelope's words are the core's; they show in the user's language.
QString labelOf(const EnvelopeKey& key) {
    return QCoreApplication::translate("orvex::Envelope", key.label);
}

QString unitOf(const EnvelopeKey& key) {
    // key.unit must point to a string, if only an empty one, since its first character is read.
    return *key.unit ? QCoreApplication::translate("orvex::Envelope", key.unit) : QString();
}

// What the field holds: none for an empty one, or the number (a decimal comma as well).
std::optional<std::optional<double>> parseFigure(const QString& text) {
    const QString trimmed = text.trimmed();
    // The outer optional says whether the text could be read, the inner one whether it holds a
    // number: an empty field is a filled outer with an empty inner, unlike the nullopt below.
    if (trimmed.isEmpty()) return std::optional<double>();
    bool ok = false;
    // The C locale comes first, so "1.5" means the same in every language; only what it refuses
    // goes to the user's own locale.
    double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok) value = QLocale().toDouble(trimmed, &ok);
    if (!ok) return std::nullopt;
    return std::optional<double>(value);
}

// Completes the sentence "%1 takes %2" in commit(), so each text must fit after "takes".
QString rangeText(const EnvelopeKey& key) {
    switch (key.range) {
        case EnvelopeKey::Range::Positive:
            return EnvelopeScene::tr("a number above 0");
        case EnvelopeKey::Range::NonNegative:
            return EnvelopeScene::tr("a number of 0 or more");
        case EnvelopeKey::Range::Any:
            break;
    }
    return EnvelopeScene::tr("a number");
}

// Beside a limit: what the lab-wide file sets for it, and whether that is what applies.
QString noteFor(const EnvelopeKey& key, const Instrument& instrument,
                const EnvelopeReport& report) {
    // The area is no limit itself. It is asked for only when a density or k limit is set and the
    // area is missing, since those two cannot be worked out without it.
    if (key.member == &EnvelopeRecord::ElectrodeArea) {
        const bool needed = report.limits && !report.limits->ElectrodeArea &&
                            (report.limits->MaxChargeDensity || report.limits->MaxShannonK);
        return needed ? EnvelopeScene::tr("needed for density and k") : QString();
    }
    if (!report.lab.limits) return {};
    const std::optional<double> lab = (*report.lab.limits).*key.member;
    if (!lab) return {};
    const std::optional<double> own =
        instrument.Envelope ? (*instrument.Envelope).*key.member : std::nullopt;
    // With 5 lab-wide, an own limit of 8 or none leaves the 5 in force; an own 3 is tighter and an
    // own 5 is equal, so the note then only names the lab's figure.
    const bool applies = !own || *lab < *own;
    return applies ? EnvelopeScene::tr("lab-wide %1 applies").arg(figureText(lab))
                   : EnvelopeScene::tr("lab-wide %1").arg(figureText(lab));
}

QString labLine(const LabEnvelope& lab) {
    if (!lab.present) return EnvelopeScene::tr("No lab-wide envelope (%1).").arg(lab.path);
    if (!lab.error.isEmpty()) {
        return EnvelopeScene::tr(
                   "The lab-wide envelope %1 cannot be read (%2): nothing is sent "
                   "until it can.")
            .arg(lab.path, lab.error);
    }
    return EnvelopeScene::tr(
               "Lab-wide envelope %1: %2. Yours can tighten its limits, never "
               "loosen them.")
        .arg(lab.path, envelopeSummary(lab.limits));
}

}  // namespace

QString envelopeRowText(const Instrument& instrument) {
    const EnvelopeReport report = checkEnvelope(instrument);
    // An unreadable lab file is reported ahead of any count, as labLine() says that nothing is
    // sent then.
    if (report.lab.present && !report.lab.error.isEmpty())
        return EnvelopeScene::tr("Lab file unreadable");
    if (!report.set()) return EnvelopeScene::tr("None set");
    int limits = 0;
    if (report.limits) {
        for (const EnvelopeKey& k : envelopeKeys()) {
            // A member counts when it holds a value, 0 included. The electrode area is left out:
            // an area and two limits, with limits in the lab file, give "2 limits, lab".
            if (k.member != &EnvelopeRecord::ElectrodeArea && ((*report.limits).*k.member))
                ++limits;
        }
    }
    QString text =
        limits == 1 ? EnvelopeScene::tr("1 limit") : EnvelopeScene::tr("%1 limits").arg(limits);
    if (report.lab.limits && !report.lab.limits->empty()) text += EnvelopeScene::tr(", lab");
    return text;
}

// Null for an index outside 0 to kFields - 1, as with labelText() and noteText().
TextField* EnvelopeScene::field(int index) const {
    return index >= 0 && index < kFields ? fields_[size_t(index)] : nullptr;
}

Text* EnvelopeScene::labelText(int index) const {
    return index >= 0 && index < kFields ? labels_[size_t(index)] : nullptr;
}

Text* EnvelopeScene::noteText(int index) const {
    return index >= 0 && index < kFields ? notes_[size_t(index)] : nullptr;
}

void EnvelopeScene::create(const SceneParams&) {
    const AppData& data = appData();
    const double W = data.screenW;
    const double H = data.screenH;
    // The veil takes every touch outside the box.
    Rect* veil = view().add<Rect>(W / 2, H / 2, W, H);
    veil->setFill(Color(0, 0, 0, 0.4));
    veil->addTouchListener([](const TouchEvent&) { return true; });
    const double w = kBoxW * W;
    RoundedRect* box = view().add<RoundedRect>(W / 2, (kBoxTop + kBoxBottom) / 2 * H, w,
                                               (kBoxBottom - kBoxTop) * H, 8);
    box->setFill(Color(1, 1, 1));
    box->setStroke(Color(0, 0, 0));
    box->setStrokeWidth(3);
    box->addTouchListener([](const TouchEvent&) { return true; });

    const Instrument* instrument = currentInstrument();
    TextStyle title;
    title.font = data.defaultFont;
    title.size = data.defaultFontSize;
    title.color = defaultTextColor();
    title.width = 0.9 * w;
    title.align = TextAlign::Center;
    view().add<Text>(tr("Envelope of %1").arg(instrument ? instrument->InstrumentName : QString()),
                     W / 2, kTitleY * H, title);
    TextStyle small = title;
    small.size = kSmallText * data.defaultFontSize;
    lab_ = view().add<Text>(QString(), W / 2, kLabY * H, small);
    lab_->setName("envelopeLab");
    // onFrame() writes to each note without a null check, so all rows must exist before it first
    // runs.
    for (int i = 0; i < kFields; ++i) addRow(i, (kFirstRowY + i * kRowPitch) * H);
    small.color = panelStyle::kDanger;
    refusal_ = view().add<Text>(QString(), W / 2, kRefusalY * H, small);
    refusal_->setName("envelopeRefusal");
    small.color = defaultTextColor();
    status_ = view().add<Text>(QString(), W / 2, kStatusY * H, small);
    status_->setName("envelopeStatus");

    const double bw = 0.2 * w;
    const double bh = 0.06 * H;
    RoundedRect* done = view().add<RoundedRect>(W / 2, kDoneY * H, bw, bh, 4);
    done->setFill(panelStyle::kPanel);
    done->setStroke(Color(0, 0, 0));
    done->setStrokeWidth(2);
    done->setName("envelopeDone");
    done_ = done;
    TextStyle label = title;
    label.size = 0.8 * data.defaultFontSize;
    label.width = bw;
    // The word lies over the button and would otherwise be in the way of its touches.
    view().add<Text>(tr("Done"), W / 2, kDoneY * H, label)->setTouchEnabled(false);
    // Focus marks the press: it is taken at the start, and the release closes the overlay only if
    // Done still has it. It is given back before close() runs.
    done->addTouchListener([this, done](const TouchEvent& event) {
        Stage& onStage = stage();
        switch (event.phase) {
            case TouchPhase::Began:
                onStage.setFocus(done);
                return true;
            case TouchPhase::Moved:
                return onStage.focus() == done;
            case TouchPhase::Ended:
                if (onStage.focus() != done) return false;
                onStage.setFocus(nullptr);
                close();
                return true;
            case TouchPhase::Cancelled:
                if (onStage.focus() == done) onStage.setFocus(nullptr);
                return true;
        }
        return false;
    });
    // Fills the texts now, as the frame callback is only registered in show().
    onFrame();
}

void EnvelopeScene::addRow(int index, double y) {
    const AppData& data = appData();
    const double W = data.screenW;
    const EnvelopeKey& key = envelopeKeys()[size_t(index)];
    const Instrument* instrument = currentInstrument();
    TextStyle style;
    style.font = data.defaultFont;
    style.size = 0.75 * data.defaultFontSize;
    style.color = defaultTextColor();
    // In parts of the width, the field spans 0.41 to 0.53, the name ends at 0.402, the unit starts
    // at 0.538 and the notes start at 0.66. The box ends at 0.86.
    const double fieldX = 0.47 * W;
    const double fieldW = 0.12 * W;
    Text* name = view().add<Text>(labelOf(key) + ": ", fieldX - fieldW / 2 - 0.008 * W, y, style);
    name->setAnchor(1, 0.5);
    Text* unit = view().add<Text>(unitOf(key), fieldX + fieldW / 2 + 0.008 * W, y, style);
    unit->setAnchor(0, 0.5);
    style.size = kSmallText * data.defaultFontSize;
    style.color = panelStyle::kActive;
    Text* note = view().add<Text>(QString(), 0.66 * W, y, style);
    note->setAnchor(0, 0.5);
    notes_[size_t(index)] = note;

    TextField* field = view().add<TextField>(fieldX, y, fieldW, 0.048 * data.screenH);
    field->setName(QLatin1String(key.key));
    field->setFont(data.defaultFont, 0.75 * data.defaultFontSize);
    field->setHasBackground(true);
    field->setPlaceholder(tr("no limit"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    if (instrument && instrument->Envelope)
        field->setText(figureText((*instrument->Envelope).*key.member));
    field->addListener([this, index](const TextFieldEvent& event) {
        if (event.phase == TextFieldPhase::Editing) refusal_->setText(QString());
        if (event.phase == TextFieldPhase::Submitted || event.phase == TextFieldPhase::Ended)
            commit(index);
    });
    fields_[size_t(index)] = field;
    // A tap on the row's words takes the field as well, as a label does.
    for (Text* words : {name, unit}) {
        words->addTapListener([this, field](const TapEvent&) {
            stage().setKeyboardFocus(field);
            return true;
        });
    }
    labels_[size_t(index)] = name;
}

void EnvelopeScene::commit(int index) {
    Instrument* instrument = currentInstrument();
    TextField* field = fields_[size_t(index)];
    if (!instrument || !field) return;
    const EnvelopeKey& key = envelopeKeys()[size_t(index)];
    const auto given = parseFigure(field->text());
    // Only the outer optional is tested here, so an emptied field is passed on as no value instead
    // of being called no number.
    if (!given) {
        refusal_->setText(tr("%1: \"%2\" is not a number; left as it was.")
                              .arg(labelOf(key), field->text().trimmed()));
    } else if (editEnvelopeValue(*instrument, key, *given) == EditOutcome::Refused) {
        refusal_->setText(tr("%1 takes %2; left as it was.").arg(labelOf(key), rangeText(key)));
    } else {
        refusal_->setText(QString());
    }
    const std::optional<double> now =
        instrument->Envelope ? (*instrument->Envelope).*key.member : std::nullopt;
    // What the envelope holds now, as it would be written: a refused entry goes back.
    field->setText(figureText(now));
}

void EnvelopeScene::show(Phase phase, const SceneParams&) {
    // A callback id of 0 means none is registered; the test keeps a second show from adding
    // another.
    if (phase != Phase::Will || frameCallback_) return;
    frameCallback_ = view().onEveryFrame([this] { onFrame(); });
}

void EnvelopeScene::hide(Phase phase) {
    if (phase != Phase::Will) return;
    if (frameCallback_) stage().clock().cancel(frameCallback_);
    frameCallback_ = 0;
    // A field still being typed in takes its value first.
    stage().setKeyboardFocus(nullptr);
    // Saved after the focus is dropped, so the last field's value is already in the instrument.
    if (myData().orvexMaster) myData().orvexMaster->storeSettings();
}

// Texts change only when what they say does, so an idle overlay repaints nothing.
void EnvelopeScene::onFrame() {
    const Instrument* instrument = currentInstrument();
    if (!instrument) return;
    const EnvelopeReport report = checkEnvelope(*instrument);
    lab_->setText(labLine(report.lab));
    lab_->setColor(report.lab.error.isEmpty() ? defaultTextColor() : panelStyle::kDanger);
    for (int i = 0; i < kFields; ++i)
        notes_[size_t(i)]->setText(noteFor(envelopeKeys()[size_t(i)], *instrument, report));
    QStringList lines;
    if (!report.set()) {
        lines << QCoreApplication::translate("orvex::EnvelopeCheck", kNoEnvelope);
    } else if (report.breaches.empty()) {
        lines << tr("The settings are within the envelope.");
    } else {
        lines << tr("Beyond the envelope, so not sent:");
        const QStringList breaches = breachTexts(report.breaches);
        // With kMaxBreachLines + 2 breaches the list stops at the maximum and ends with "and 2
        // more".
        for (qsizetype i = 0; i < breaches.size() && i < kMaxBreachLines; ++i) lines << breaches[i];
        if (breaches.size() > kMaxBreachLines)
            lines << tr("and %1 more").arg(breaches.size() - kMaxBreachLines);
    }
    // A remark on top of the status, wanted only when a limit on charge, density, k or imbalance
    // is set and the report has no current.
    const bool chargeLimits =
        report.limits && (report.limits->MaxChargePerPhase || report.limits->MaxChargeDensity ||
                          report.limits->MaxShannonK || report.limits->MaxImbalance);
    if (!report.current && chargeLimits)
        lines << QCoreApplication::translate("orvex::EnvelopeCheck", kVoltageModeCharge);
    status_->setText(lines.join(u'\n'));
    status_->setColor(report.breaches.empty() ? defaultTextColor() : panelStyle::kDanger);
}

void EnvelopeScene::close() {
    // A second tap on Done during the fade must not ask for the overlay to be hidden twice.
    if (closing_) return;
    closing_ = true;
    manager().hideOverlay("fade", kFadeMs);
}

}  // namespace orvex
