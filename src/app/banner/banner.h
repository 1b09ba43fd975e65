#pragma once

#include <QCoreApplication>

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

#include "app/banner/banner_rows.h"
#include "display/color.h"
#include "display/group.h"

namespace orvex {

class ChoiceList;
class Instrument;
class LabelTable;
class RelayButtons;
class RoundedRect;
class SceneManager;
class StepButton;
class Text;

// The column of labelled settings in the panel at the right of the train, event, home and
// configure screens. Each value box shows one setting of the current instrument in display
// units; a tap cycles it, opens a choice list or opens the keypad. Each row names the setting it
// edits, and every change goes through that setting's edit; the instrument's sender sends it.
// The banner only shows: a redraw never writes the model.
class Banner : public Group {
    Q_DECLARE_TR_FUNCTIONS(Banner)

public:
    static constexpr double kVeilOpacity = 0.7;
    static constexpr double kValueFontScale = 0.8;  // of the size a value text was made with
    static constexpr double kKeypadFadeMs = 200;

    struct Options {
        // The screen whose rows to draw; when not given, that of the scene being shown.
        std::optional<BannerScreen> screen;
        QString font;
        double fontSize = 0;
        Color fontColor = Color(0, 0, 0, 0.75);
        double midX = 0, midY = 0, bannerHeight = 0, w = 0, h = 0;
        Color stroke = Color(0, 0, 0, 0.8);
        double strokeWidth = 3;
        // The instrument shown and edited, asked on every update; the registry's current one
        // when not given.
        std::function<Instrument*()> instrument;

        // What every screen passes: the banner layout and the application's font.
        static Options fromLayout();
    };

    // One row's value box and what goes with it.
    struct Value {
        Text* label = nullptr;
        RoundedRect* rect = nullptr;
        Text* text = nullptr;
        RoundedRect* mask = nullptr;
        double originalSize = 0;
        StepButton* minus = nullptr;
        StepButton* plus = nullptr;
        QString fittedText;  // the text the font size was last fitted to
    };

    Banner(SceneManager& scenes, Options options);

    // Every frame: values, veils, red tints and the relay indicator from the model. Sets only
    // what changed.
    void update();

    BannerScreen screen() const { return screen_; }
    // The row's parts, or nullptr for a row this screen lacks.
    const Value* value(const QString& id) const;
    RelayButtons& relayButtons() const { return *relay_; }
    ChoiceList* choiceList() const { return choiceList_; }
    bool isVeiled(const QString& id) const;
    const Options& options() const { return options_; }

private:
    void drawPanel();
    void drawRow(const BannerRow& row, double y);
    void layFrequencyOntoPeriod();
    void showPeriodOrFrequency(bool frequency);

    void updateSteps(const Instrument& instrument);
    void updateTrain(const Instrument& instrument);
    void updateEvent(const Instrument& instrument);
    void updateHome(const Instrument& instrument);
    void updateHelp(const Instrument& instrument);

    void setText(const QString& id, const QString& text, bool unknown = false);
    void setLabel(const QString& id, const LabelTable& table, const std::optional<QString>& name);
    void setVeiled(const QString& id, bool veiled);
    void setRed(const QString& id, bool red);
    void fitFont(Value& value);
    void fitLabel(Text& label);

    bool onBoxTouch(const QString& id, const TouchEvent& event);
    void act(const QString& id);
    void openChoices(const BannerRow& row);
    void choose(Instrument& instrument, Setting setting, int event, const QString& name);
    void openKeypad(const QString& id);
    void onStep(const QString& id, int sign);
    Instrument* currentInstrument() const;

    SceneManager& scenes_;
    Options options_;
    BannerScreen screen_ = BannerScreen::Train;
    QHash<QString, Value> values_;
    RelayButtons* relay_ = nullptr;
    ChoiceList* choiceList_ = nullptr;
    Instrument* instrument_ = nullptr;  // the one fetched last; taps act on it
};

}  // namespace orvex
