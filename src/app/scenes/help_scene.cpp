/*
 * Shows the current instrument's settings in three columns, with its charge figures, an envelope
 * row and a button that loads the default settings. create builds the texts and boxes once; on
 * each frame onFrame looks up the current instrument again and refills the values, while the
 * charge lines are worked out anew only when the settings' revision has changed. Rows without a
 * label get no texts, so their pointers stay null and the code that fills the values skips them.
 * The menu bar's pointer also tells show whether create found an instrument to build for.
 */
#include "app/scenes/help_scene.h"

#include <QDir>
#include <QStringList>

#include "app/app_data.h"
#include "app/banner/banner.h"
#include "app/banner/relay_buttons.h"
#include "app/ui/background.h"
#include "app/ui/envelope_row.h"
#include "app/ui/instrument_tab_bar.h"
#include "app/ui/panel_style.h"
#include "app/ui/screen_text.h"
#include "app/ui/top_menu_bar.h"
#include "core/files/directories.h"
#include "core/files/json_store.h"
#include "core/model/action_log.h"
#include "core/model/charge_figures.h"
#include "core/model/instrument.h"
#include "core/model/setting_edit.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "core/util/status_notices.h"
#include "display/rect.h"
#include "display/rounded_rect.h"
#include "display/stage.h"
#include "display/text.h"
#include "display/touch_event.h"

namespace orvex {

namespace {

// The centres of the three columns' value boxes, in screen widths.
constexpr double kColumnX[HelpScene::kColumns] = {0.18, 0.43, 0.665};
constexpr double kSmallText = 0.75;  // of the default font size
constexpr double kChargeText = 0.65;
// Two lines between the menu bar and the summary's first row, as wide as the paragraphs.
constexpr double kChargeRateY = 0.115;
constexpr double kChargeEventsY = 0.14;
constexpr double kChargeWidth = 0.72;

// The imbalance is written into the text itself, so fillCharge can rely on comparing texts to
// notice when it changes.
QString eventFigures(const EventCharge& charge) {
    QString text = HelpScene::tr("Event %1: ").arg(charge.number) + chargeSummary(charge);
    if (charge.imbalanced) text += HelpScene::tr(" (imbalanced)");
    return text;
}

// The macro only marks the text for translation and leaves it unchanged; drawParagraphs passes it
// to tr.
const char* const kAboutInstrument = QT_TRANSLATE_NOOP(
    "HelpScene",
    "The Orvex Q7 is a single-channel, isolated, high-power laboratory pulse stimulator. For "
    "help, read the README that comes with this application, or run orvexq7ctl --help and "
    "orvexq7sim --help.");
const char* const kCredits = QT_TRANSLATE_NOOP(
    "HelpScene",
    "The icons, buttons and logo were drawn for this application and are part of it. Text is "
    "set in Open Sans (digitized data copyright 2010-2011 Google Corporation), used under the "
    "Apache License, Version 2.0.");

// Looked up at each use instead of being stored, and null without a master, so callers outside the
// building of the screen must check it.
Instrument* currentInstrument() {
    return myData().orvexMaster ? &myData().orvexMaster->current() : nullptr;
}

// Spreads the rows evenly over 0.8 of the screen's height around 0.55: the first centre lies half
// a row below 0.15 and the last half a row above 0.95. Dividing by 2.0 keeps the half row that an
// even number of rows needs.
double rowY(int row) {
    const double H = appData().screenH;
    return 0.55 * H + (row - (kHelpRows - 1) / 2.0) * 0.8 * H / kHelpRows;
}

}  // namespace

// Null for a place outside the table, and also for a row that has no label, so callers must check
// the result.
Text* HelpScene::valueText(int column, int row) const {
    if (column < 0 || column >= kColumns || row < 0 || row >= kHelpRows) return nullptr;
    return values_[size_t(column)][size_t(row)];
}

Text* HelpScene::labelText(int column, int row) const {
    if (column < 0 || column >= kColumns || row < 0 || row >= kHelpRows) return nullptr;
    return labels_[size_t(column)][size_t(row)];
}

bool HelpScene::loadDefaultSettings(Instrument& instrument) {
    const auto record =
        jsonStore::loadTable(QDir(resourceDirectory()).filePath(QString(kDefaultsFile)));
    // Returns before anything is edited or logged, so a missing or unreadable file leaves the
    // instrument as it was.
    if (!record || !record->value("current").isObject()) return false;
    SettingsSnapshot defaults = SettingsSnapshot::fromJson(record->value("current").toObject());
    // The defaults replace the settings; the tab keeps its instrument's name.
    defaults.InstrumentName = instrument.InstrumentName;
    editAll(instrument, defaults);
    // The digest is of the snapshot with this instrument's name put in, not of the file as loaded.
    logAction(instrument, QStringLiteral("load defaults"), QStringLiteral("edited"),
              {{"sha256", snapshotDigest(defaults)}});
    return true;
}

void HelpScene::create(const SceneParams&) {
    drawWhiteBackground(view());
    drawScreenBackground(view());
    // Without an instrument only the backgrounds are drawn; menuBar_ stays null, which keeps show
    // from starting the frames.
    if (!currentInstrument()) return;
    drawBanner();
    menuBar_ = view().add<TopMenuBar>(manager(), TopMenuBar::Options::fromLayout());
    menuBar_->addTooltipTargets(banner_->relayButtons().tooltipTargets());
    drawSummary();
    drawLoadDefaults();
    drawParagraphs();
    drawCharge();
    // Under the configuration column.
    envelopeRow_ = view().add<EnvelopeRow>(manager(), kColumnX[0] * appData().screenW, rowY(7),
                                           appData().screenW / 8, appData().screenH / 20,
                                           kSmallText * appData().defaultFontSize);
    envelopeRow_->update(*currentInstrument());
    tabBar_ = view().add<InstrumentTabBar>(manager(), InstrumentTabBar::Options::forScreens());
}

void HelpScene::drawBanner() {
    banner_ = view().add<Banner>(manager(), Banner::Options::fromLayout());
}

void HelpScene::updateBanner() {
    if (banner_) banner_->update();
}

void HelpScene::drawSummary() {
    const AppData& data = appData();
    const double boxW = data.screenW / 8;
    const double boxH = data.screenH / 20;
    // Only the labels are used here, and they are set once; the values come from fillSummary on
    // the first frame.
    const HelpSummary labels = helpSummary(*currentInstrument());
    const HelpRow* columns[kColumns] = {labels.config, labels.train, labels.event};
    TextStyle style;
    style.font = data.defaultFont;
    style.size = kSmallText * data.defaultFontSize;
    style.color = defaultTextColor();
    for (int c = 0; c < kColumns; ++c) {
        const double x = kColumnX[c] * data.screenW;
        for (int r = 0; r < kHelpRows; ++r) {
            const QString label = columns[c][r].label;
            // Leaves both pointers of the row null, which fillSummary and valueText depend on.
            if (label.isEmpty()) continue;
            auto* box = view().add<Rect>(x, rowY(r), boxW, boxH);
            box->setFill(Color(1, 1, 1));
            box->setStroke(Color(0, 0, 0, 0.6));
            box->setStrokeWidth(2);
            auto* name = view().add<Text>(
                QCoreApplication::translate("orvex::HelpTables", label.toUtf8().constData()) + ": ",
                x - boxW / 2 - 0.005 * data.screenW, rowY(r), style);
            name->setAnchor(1, 0.5);
            auto* value = view().add<Text>(QString(), x, rowY(r), style);
            labels_[size_t(c)][size_t(r)] = name;
            values_[size_t(c)][size_t(r)] = value;
        }
    }
}

void HelpScene::drawLoadDefaults() {
    const AppData& data = appData();
    TextStyle style;
    style.font = data.defaultFont;
    style.size = data.defaultFontSize;
    style.color = Color(0, 0, 0);
    // Left of the summary's lower end: under the configuration column, boxed as a button.
    const double x = 0.15 * data.screenW;
    // Made before its box, because the box takes its size from the measured text.
    loadDefaults_ = view().add<Text>(tr("Load Default Settings"), x, rowY(8), style);
    loadDefaults_->setName("loadDefaults");
    // The text lies over the button, so it must let taps through to it.
    loadDefaults_->setTouchEnabled(false);
    const double padding = 0.6 * data.defaultFontSize;
    // With a font size of 20 the padding is 12, so the box is 24 wider and 12 higher than the
    // text.
    loadDefaultsButton_ = view().add<RoundedRect>(x, rowY(8), loadDefaults_->width() + 2 * padding,
                                                  loadDefaults_->height() + padding, 6);
    loadDefaultsButton_->setName("loadDefaultsButton");
    loadDefaultsButton_->setFill(Color(1, 1, 1));
    loadDefaultsButton_->setStroke(panelStyle::kBorder);
    loadDefaultsButton_->setStrokeWidth(2);
    // The box was added later and would otherwise cover its text.
    loadDefaults_->toFront();
    loadDefaultsButton_->addTapListener([this](const TapEvent&) {
        // The answer comes later, so the callback captures nothing and looks up the instrument
        // that is current by then.
        stage().showAlert(
            tr("Orvex Q7"), tr("Load default settings into Current config?"),
            {tr("Cancel"), tr("OK")}, [](int index) {
                Instrument* instrument = currentInstrument();
                // The buttons count from 0, so 1 is OK; any other answer changes nothing and gives
                // no notice.
                if (index != 1 || !instrument) return;
                // Either way the user is told what became of the press.
                StatusNotices::answer(
                    loadDefaultSettings(*instrument)
                        ? tr("Loaded the default settings into %1").arg(instrument->InstrumentName)
                        : tr("Could not load the default settings: %1 is missing "
                             "or unreadable")
                              .arg(QString(kDefaultsFile)));
            });
        return true;
    });
}

void HelpScene::drawParagraphs() {
    const AppData& data = appData();
    TextStyle style;
    style.font = data.defaultFont;
    style.size = kSmallText * data.defaultFontSize;
    style.color = defaultTextColor();
    style.width = 0.7 * data.screenW;
    style.align = TextAlign::Center;
    const double x = 0.375 * data.screenW;
    paragraphs_[0] = view().add<Text>(tr(kAboutInstrument), x, 0.835 * data.screenH, style);
    paragraphs_[1] = view().add<Text>(tr(kCredits), x, 0.905 * data.screenH, style);
}

void HelpScene::drawCharge() {
    const AppData& data = appData();
    TextStyle style;
    style.font = data.defaultFont;
    style.size = kChargeText * data.defaultFontSize;
    style.color = defaultTextColor();
    const double x = 0.375 * data.screenW;
    chargeRate_ = view().add<Text>(QString(), x, kChargeRateY * data.screenH, style);
    chargeEvents_ = view().add<Text>(QString(), x, kChargeEventsY * data.screenH, style);
    // Fills both lines at once, so they are not blank until the first frame.
    fillCharge(*currentInstrument());
}

// As many events as the line holds, then how many more; set only when the figures change.
void HelpScene::fillCharge(const Instrument& instrument) {
    // The whole train's outline is integrated only when a setting changed.
    const quint64 revision = instrument.settingsRevision();
    if (chargeRevision_ == revision) return;
    // Noted before the early returns below, so an instrument without charge figures is not worked
    // out again on every frame either.
    chargeRevision_ = revision;
    const ChargeFigures figures = chargeFigures(instrument);
    if (!figures.available) {
        chargeRate_->setText(
            QCoreApplication::translate("orvex::ChargeFigures", kChargeNotAvailable));
        chargeEvents_->setText(QString());
        // Forgets the last text because the line is now blank. If the same figures came back
        // later, the comparison below would otherwise find them unchanged and leave it blank.
        chargeEventsFull_.clear();
        return;
    }
    chargeRate_->setText(tr("Charge per second: ") + chargeRateSummary(figures));
    QStringList parts;
    bool imbalanced = false;
    for (const EventCharge& charge : figures.events) {
        parts << eventFigures(charge);
        imbalanced = imbalanced || charge.imbalanced;
    }
    // Also makes sure there is at least one part, so the loop below sets the text at least once.
    if (parts.isEmpty()) parts << tr("No event is played");
    const QString full = parts.join(QStringLiteral("; "));
    // Equal text means equal colour too, since each imbalanced event says so in its part.
    if (full == chargeEventsFull_) return;
    chargeEventsFull_ = full;
    const double room = kChargeWidth * appData().screenW;
    // Measures by setting the text and drops one event from the end until it fits. With five
    // events and room for three it tries all five, then four and "1 more", then three and "2
    // more". A single event stays even if it is too wide.
    for (qsizetype shown = parts.size(); shown >= 1; --shown) {
        QString text = parts.mid(0, shown).join(QStringLiteral("; "));
        if (shown < parts.size()) text += tr("; %1 more").arg(parts.size() - shown);
        chargeEvents_->setText(text);
        if (chargeEvents_->width() <= room) break;
    }
    // Counts the events that were cut off as well, so the colour can warn of one that is not
    // listed.
    chargeEvents_->setColor(imbalanced ? panelStyle::kWarningText : defaultTextColor());
}

void HelpScene::show(Phase phase, const SceneParams&) {
    // Starts one callback at most, and none when create built nothing, since onFrame uses the tab
    // bar, the menu bar and the envelope row unchecked.
    if (phase != Phase::Will || !menuBar_ || frameCallback_) return;
    frameCallback_ = view().onEveryFrame([this] { onFrame(); });
}

void HelpScene::hide(Phase phase) {
    if (phase != Phase::Will) return;
    // The callback captures this scene, so it must not run on once the scene is hidden; the id of
    // 0 lets show start it again.
    if (frameCallback_) stage().clock().cancel(frameCallback_);
    frameCallback_ = 0;
    // Closes an open on-screen keyboard.
    stage().setKeyboardFocus(nullptr);
    if (myData().orvexMaster) myData().orvexMaster->storeSettings();
}

void HelpScene::onFrame() {
    // Taken anew: a tab switch may have changed it.
    Instrument* instrument = currentInstrument();
    if (!instrument) return;
    updateBanner();
    tabBar_->update();
    menuBar_->update();
    // Corrected on the instrument itself and before the summary is made, so the event column is
    // filled for a number from 1 to 20.
    if (instrument->LibID < 1 || instrument->LibID > 20) instrument->LibID = 1;
    fillSummary(*instrument);
    fillCharge(*instrument);
    envelopeRow_->update(*instrument);
}

void HelpScene::fillSummary(Instrument& instrument) {
    const HelpSummary summary = helpSummary(instrument);
    // The columns must stand in the same order as in drawSummary, or values would land beside
    // another column's labels.
    const HelpRow* columns[kColumns] = {summary.config, summary.train, summary.event};
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kHelpRows; ++r) {
            if (Text* value = values_[size_t(c)][size_t(r)]) value->setText(columns[c][r].value);
        }
    }
}

}  // namespace orvex
