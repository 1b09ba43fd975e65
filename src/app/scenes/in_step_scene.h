#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "display/scene.h"

namespace orvex {

class Instrument;
class ScrollView;
class Text;

// The modal overlay that lists each setting the instrument holds differently from the screen,
// in three columns under the headings "setting", "screen" and "instrument", every difference in
// a list that scrolls, with three choices: send the screen's settings, take the instrument's, or
// close.
class InStepScene final : public Scene {
    Q_DECLARE_TR_FUNCTIONS(InStepScene)

public:
    struct Params {
        Instrument* instrument = nullptr;
    };

    static constexpr double kFadeMs = 200;
    enum Column { SettingColumn, ScreenColumn, InstrumentColumn };

    // Null until built.
    ScrollView* list() const { return list_; }
    const std::array<Text*, 3>& headings() const { return headings_; }
    // Column c of every listed difference, top to bottom.
    QStringList column(int c) const;

protected:
    void create(const SceneParams& params) override;

private:
    void addChoice(const QString& label, double x, double y, double w, double h, int choice);
    void choose(int choice);

    Instrument* instrument_ = nullptr;
    ScrollView* list_ = nullptr;
    std::array<Text*, 3> headings_{};
    std::vector<std::array<Text*, 3>> rows_;
};

// The setting's name as the list shows it: "Train Delay", "Event 2 Dur1", "InstrumentName".
QString settingName(const struct SettingDifference& difference);

}  // namespace orvex
