#pragma once

#include <QCoreApplication>
#include <memory>
#include <optional>

#include "app/keypad/keyboard_params.h"
#include "app/keypad/keypad_entry.h"
#include "display/scene.h"

namespace orvex {

class Instrument;
class Keypad;
class RoundedRect;
class Text;
class TextField;
struct TextFieldEvent;

// The keypad overlay over a screen: an edit box over the row's value box and a keypad of the
// row's kind, or a native text field for the text rows. OK writes the entry into the model;
// however the overlay closes, the screen beneath gets its flags and sends what changed.
class KeyboardScene final : public Scene {
    Q_DECLARE_TR_FUNCTIONS(KeyboardScene)

public:
    static constexpr double kFadeMs = 200;
    static constexpr double kRefusedFlashMs = 400;

    // Null when the row is a text row, or before the overlay is built.
    Keypad* keypad() const { return keypad_; }
    TextField* textField() const { return textField_; }
    Text* editText() const { return editText_; }
    RoundedRect* editBox() const { return editBox_; }
    // Under a name's or description's field: how many of its bytes are left.
    Text* bytesLeft() const { return bytesLeft_; }
    // Above the edit box when the overlay was opened with a prompt.
    Text* prompt() const { return prompt_; }

protected:
    void create(const SceneParams& params) override;
    void hide(Phase phase) override;

private:
    void buildKeypad(KeypadType type);
    void buildTextField();
    void onKey(const QString& label);
    void onTextField(const TextFieldEvent& event);
    void flashRefused();
    void showBytesLeft(const QString& text);
    void close();

    KeyboardParams params_;
    Instrument* instrument_ = nullptr;
    std::optional<KeypadEntry> entry_;
    Keypad* keypad_ = nullptr;
    TextField* textField_ = nullptr;
    Text* editText_ = nullptr;
    RoundedRect* editBox_ = nullptr;
    Text* bytesLeft_ = nullptr;
    Text* prompt_ = nullptr;
    int keyHandler_ = 0;
    bool closing_ = false;
};

}  // namespace orvex
