#pragma once

#include <QCoreApplication>
#include <QString>
#include <array>
#include <optional>

#include "app/scenes/help_tables.h"
#include "display/frame_clock.h"
#include "display/scene.h"

namespace orvex {

class Banner;
class EnvelopeRow;
class InstrumentTabBar;
class RoundedRect;
class Instrument;
class Text;
class TopMenuBar;

// What the user looks up rather than edits: in the banner the revisions, serial number, PIN,
// address and queue; in the middle a read-only summary of the current instrument's
// configuration, train and edited event; a command that loads the shipped defaults; and a few
// words about the instrument and the artwork.
class HelpScene final : public Scene {
    Q_DECLARE_TR_FUNCTIONS(HelpScene)

public:
    static constexpr const char* kDefaultsFile = "instrumentSettings.json";
    static constexpr int kColumns = 3;

    // The value box of a column (0 to 2) and row (0 to 10); null until built.
    Text* valueText(int column, int row) const;
    Text* labelText(int column, int row) const;
    Text* loadDefaultsText() const { return loadDefaults_; }
    // The box around it that takes the tap.
    RoundedRect* loadDefaultsButton() const { return loadDefaultsButton_; }
    Banner* banner() const { return banner_; }
    const std::array<Text*, 2>& paragraphs() const { return paragraphs_; }
    // Above the summary: the train's charge per second, then the played events' figures.
    Text* chargeRateText() const { return chargeRate_; }
    Text* chargeEventsText() const { return chargeEvents_; }
    // Under the configuration column: whether an envelope is set; a tap opens it.
    EnvelopeRow* envelopeRow() const { return envelopeRow_; }

    // What the alert's "OK" does: the shipped defaults into the current instrument.
    static bool loadDefaultSettings(Instrument& instrument);

protected:
    void create(const SceneParams& params) override;
    void show(Phase phase, const SceneParams& params) override;
    void hide(Phase phase) override;

private:
    // The parameter banner in its help form: drawn at create, refreshed first every frame.
    void drawBanner();
    void updateBanner();

    void drawSummary();
    void drawLoadDefaults();
    void drawParagraphs();
    void drawCharge();
    void fillCharge(const Instrument& instrument);
    void onFrame();
    void fillSummary(Instrument& instrument);

    Banner* banner_ = nullptr;
    TopMenuBar* menuBar_ = nullptr;
    InstrumentTabBar* tabBar_ = nullptr;
    std::array<std::array<Text*, kHelpRows>, kColumns> values_{};
    std::array<std::array<Text*, kHelpRows>, kColumns> labels_{};
    Text* loadDefaults_ = nullptr;
    RoundedRect* loadDefaultsButton_ = nullptr;
    std::array<Text*, 2> paragraphs_{};
    Text* chargeRate_ = nullptr;
    Text* chargeEvents_ = nullptr;
    EnvelopeRow* envelopeRow_ = nullptr;
    QString chargeEventsFull_;  // every played event's figures, before they are cut to fit
    std::optional<quint64> chargeRevision_;  // the settings the figures were worked out from
    FrameClock::Id frameCallback_ = 0;
};

}  // namespace orvex
