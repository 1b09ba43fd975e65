#pragma once

#include "display/scene.h"

namespace orvex {

class Instrument;

// The modal overlay that lists each setting the instrument holds differently from the screen,
// with three choices: send the screen's settings, take the instrument's, or close.
class InStepScene final : public Scene {
public:
    struct Params {
        Instrument* instrument = nullptr;
    };

    static constexpr int kMaxLines = 14;  // further differences are counted, not listed
    static constexpr double kFadeMs = 200;

protected:
    void create(const SceneParams& params) override;

private:
    void addChoice(const QString& label, double x, double y, double w, double h, int choice);
    void choose(int choice);

    Instrument* instrument_ = nullptr;
};

// One line of the list: "setting: screen value — instrument value".
QString differenceLine(const struct SettingDifference& difference);

}  // namespace orvex
