#pragma once

#include <QCoreApplication>
#include <QString>
#include <array>

#include "display/frame_clock.h"
#include "display/scene.h"

namespace orvex {

class DisplayObject;
class Instrument;
class Text;
class TextField;

// The modal overlay of the configure screen where the current instrument's envelope is set:
// the electrode's area and each limit in a field of its own (empty: no such limit), what the
// lab-wide file sets, and whether the settings are within what applies. A field takes its
// value when Return is pressed or it loses the keyboard; a value it does not take is said and
// changes nothing. Every change is logged with the old and the new values.
class EnvelopeScene final : public Scene {
    Q_DECLARE_TR_FUNCTIONS(EnvelopeScene)

public:
    static constexpr double kFadeMs = 200;
    static constexpr int kFields = 8;
    static constexpr int kMaxBreachLines = 4;  // further breaches are counted, not listed

    TextField* field(int index) const;
    Text* labText() const { return lab_; }
    Text* statusText() const { return status_; }
    Text* refusalText() const { return refusal_; }
    Text* noteText(int index) const;
    // "Max. current: "; a tap on it gives its field the keyboard.
    Text* labelText(int index) const;
    DisplayObject* doneButton() const { return done_; }

protected:
    void create(const SceneParams& params) override;
    void show(Phase phase, const SceneParams& params) override;
    void hide(Phase phase) override;

private:
    void addRow(int index, double y);
    void commit(int index);
    void onFrame();
    void close();

    std::array<TextField*, kFields> fields_{};
    std::array<Text*, kFields> notes_{};
    std::array<Text*, kFields> labels_{};
    Text* lab_ = nullptr;
    Text* status_ = nullptr;
    Text* refusal_ = nullptr;
    DisplayObject* done_ = nullptr;
    FrameClock::Id frameCallback_ = 0;
    bool closing_ = false;
};

// What the envelope row of the configure screen shows: "None set", "4 limits", with ", lab"
// when the lab-wide file sets limits too, or "Lab file unreadable".
QString envelopeRowText(const Instrument& instrument);

}  // namespace orvex
