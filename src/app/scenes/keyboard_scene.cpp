/*
 * Takes one new value for a row of the screen beneath, by keypad for number rows or by native text
 * field for text rows. create() builds exactly one of the two, so either entry_ or textField_ is
 * set. Touched and typed keys both end in onKey(), field events in onTextField(), and each writes
 * to the instrument and closes, or turns the edit box red on a refusal. close() only asks the
 * manager to hide the overlay; hide() sets closing_, after which late events are ignored, and
 * removes the field and the key handler.
 */
#include "app/scenes/keyboard_scene.h"

#include "app/app_data.h"
#include "app/keypad/keypad.h"
#include "app/keypad/keypad_write.h"
#include "app/ui/panel_style.h"
#include "app/ui/screen_text.h"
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

namespace orvex {

namespace {

const Color kWhite = Color(1, 1, 1);
// The edit box's fill when a value is refused or a text is cut.
const Color kRefused = Color(1, 0.6, 0.6);
constexpr double kKeySize = 0.1;    // of the content height
constexpr double kKeyRadius = 0.2;  // of the key size
constexpr double kKeyFont = 1.25;   // of the default font size

// The modes whose amplitudes are currents: the internal one and the external ones that
// take a current per volt; every other mode, "ext20VperV" among them, takes volts.
bool takesCurrent(const QString& mode) {
    return mode == "intCurrent" || mode.endsWith("AperV");
}

// An empty result means that the row takes text and needs the native field. An amplitude's type
// follows the mode the instrument has when the overlay opens; a mode that is not set counts as
// voltage.
std::optional<KeypadType> keypadTypeOf(RowKind kind, const Instrument& instrument) {
    switch (kind) {
        case RowKind::Time:
            return KeypadType::Time;
        case RowKind::Frequency:
            return KeypadType::Frequency;
        case RowKind::Amplitude:
            return takesCurrent(instrument.Config.Mode.value_or("")) ? KeypadType::Current
                                                                     : KeypadType::Voltage;
        case RowKind::Unitless:
        case RowKind::Fixed:
            return KeypadType::Unitless;
        case RowKind::Native:
            break;
    }
    return std::nullopt;
}

}  // namespace

void KeyboardScene::create(const SceneParams& params) {
    if (const auto* given = params.get<KeyboardParams>()) params_ = *given;
    // Null when there is no master. The overlay then falls back to a unitless keypad that closes
    // without writing.
    instrument_ = myData().orvexMaster ? &myData().orvexMaster->current() : nullptr;

    const AppData& data = appData();

    // A touch that ends outside the keys closes the overlay, as Cancel does.
    auto* outside =
        view().add<Rect>(data.screenW / 2, data.screenH / 2, data.screenW, data.screenH);
    outside->setName("outside");
    outside->setFill(Paint::none());
    // With no paint the rectangle would otherwise let touches through to the screen beneath.
    outside->setHitWhenTransparent(true);
    outside->addTouchListener([this](const TouchEvent& event) {
        if (event.phase == TouchPhase::Ended) close();
        return true;
    });
    auto* dim = view().add<Rect>(data.screenW / 2, data.screenH / 2, data.screenW, data.screenH);
    dim->setFill(kWhite);
    dim->setOpacity(0.5);

    const QRectF box = params_.box;
    editBox_ = view().add<RoundedRect>(box.center().x(), box.center().y(), box.width(),
                                       box.height(), 0.025 * box.width());
    editBox_->setName("editBox");
    editBox_->setFill(kWhite);
    editBox_->setStroke(Paint::image("images/Picture1.png"));
    editBox_->setStrokeWidth(2);
    TextStyle style;
    style.font = data.defaultFont;
    style.size = data.defaultFontSize;
    style.color = defaultTextColor();
    editText_ = view().add<Text>(QString(), box.center().x(), box.center().y(), style);
    if (!params_.prompt.isEmpty()) {
        TextStyle above = style;
        above.size = 0.8 * style.size;
        above.color = Color(0, 0, 0);
        prompt_ = view().add<Text>(params_.prompt, box.center().x(), box.top() - above.size, above);
        // Anchored at its bottom edge, so a prompt of several lines grows upwards, away from the
        // edit box.
        prompt_->setAnchor(0.5, 1);
        prompt_->setTouchEnabled(false);
    }

    // Returning true takes the key from other handlers, false leaves it to them. The returned
    // number is kept because hide() needs it to remove the handler.
    keyHandler_ = stage().addKeyHandler([this](const KeyEvent& key) {
        if (closing_) return false;
        // Tab has no use here and must never reach the entry or leave the overlay.
        if (key.keyName == "tab") return true;
        // Escape closes the overlay and does nothing else: its press is taken too, so that no
        // other handler (stop all's hold among them) counts it.
        if (key.keyName == "escape" && key.phase == KeyPhase::Down) return true;
        // Keys act on release, so holding one down enters it once.
        if (key.phase != KeyPhase::Up) return false;
        if (textField_) {
            // The native field handles its own typing; only Escape is taken from it, to close
            // without writing.
            if (key.keyName != "escape") return false;
            close();
            return true;
        }
        if (!entry_) return false;
        const auto label = keypadKeyFor(entry_->type(), key.keyName);
        if (!label) return false;
        onKey(*label);
        return true;
    });

    // Without an instrument there is no mode to look up, so the row's kind is not consulted.
    const auto type = instrument_ ? keypadTypeOf(rowKindOf(params_.row), *instrument_)
                                  : std::optional<KeypadType>(KeypadType::Unitless);
    if (type)
        buildKeypad(*type);
    else
        buildTextField();
    // Opening writes nothing.
}

void KeyboardScene::buildKeypad(KeypadType type) {
    const AppData& data = appData();
    entry_.emplace(type, params_.shownText);
    // Shown from the entry, not from the parameters, so the box agrees with what the next key will
    // act on.
    editText_->setText(entry_->text());
    Keypad::Options options;
    options.type = type;
    // Keys are square: a content height of 800 gives keys of 80 with corners of radius 16.
    options.w = options.h = kKeySize * data.contentH;
    options.r = kKeyRadius * options.w;
    options.font = data.defaultFont;
    options.fontSize = kKeyFont * data.defaultFontSize;
    options.fontColor = defaultTextColor();
    options.strokeColor = panelStyle::kBorder;
    options.listener = [this](const QString& label) { onKey(label); };
    keypad_ = view().add<Keypad>(std::move(options));
}

void KeyboardScene::buildTextField() {
    const AppData& data = appData();
    // The field draws its own text in the same place, so the plain label must not show through.
    editText_->setVisible(false);
    const QRectF box = params_.box;
    textField_ =
        view().add<TextField>(box.center().x(), box.center().y(), box.width(), box.height());
    textField_->setName("textField");
    if (params_.row.id == "Address") textField_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    // The old value is cut to the limit too, and set before the listener is added, so that filling
    // the field does not count as an edit.
    textField_->setText(
        keypadWrite::limitText(params_.value, keypadWrite::textLimitOf(params_.row)));
    textField_->setFont(data.defaultFont, data.defaultFontSize);
    textField_->setHasBackground(true);
    textField_->addListener([this](const TextFieldEvent& event) { onTextField(event); });
    stage().setKeyboardFocus(textField_);
    // The instrument keeps 16 bytes of a name or a description: how many are left shows.
    if (params_.row.id != "Address") {
        TextStyle style;
        style.font = data.defaultFont;
        style.size = 0.7 * data.defaultFontSize;
        style.color = Color(0, 0, 0);
        bytesLeft_ =
            view().add<Text>(QString(), box.right(), box.bottom() + 0.8 * style.size, style);
        bytesLeft_->setAnchor(1, 0.5);
        bytesLeft_->setTouchEnabled(false);
        showBytesLeft(textField_->text());
    }
}

// Counts UTF-8 bytes, not characters: "Zoë" takes 4, which leaves 12 of 16. Does nothing for an
// address, which has no counter.
void KeyboardScene::showBytesLeft(const QString& text) {
    if (!bytesLeft_) return;
    const int left = keypadWrite::kTextLimitBytes - int(text.toUtf8().size());
    bytesLeft_->setText(left > 0
                            ? tr("%1 of %2 bytes left").arg(left).arg(keypadWrite::kTextLimitBytes)
                            : tr("Full: %1 bytes at most").arg(keypadWrite::kTextLimitBytes));
}

void KeyboardScene::onKey(const QString& label) {
    if (closing_ || !entry_) return;
    const bool ok = entry_->press(label);
    // Refreshed before the result is looked at, so the box follows the entry after every key.
    editText_->setText(entry_->text());
    // Tested before the result of press(), so Cancel closes without writing whatever press()
    // returned.
    if (label == "Cancel") return close();
    if (!ok) return;
    if (!instrument_) return close();
    // A refused number leaves the overlay open with the entry as it was, ready to be corrected.
    if (!keypadWrite::writeNumber(*instrument_, params_.row, params_.eventNumber, entry_->number(),
                                  myData().settings))
        return flashRefused();
    close();
}

void KeyboardScene::onTextField(const TextFieldEvent& event) {
    if (closing_ || !instrument_) return;
    switch (event.phase) {
        case TextFieldPhase::Began:
            return;
        case TextFieldPhase::Editing: {
            const int limit = keypadWrite::textLimitOf(params_.row);
            const QString kept = keypadWrite::limitText(event.text, limit);
            // Written back only when something was cut, which leaves ordinary typing undisturbed.
            if (kept != event.text) textField_->setText(kept);
            // What does not fit is not taken, and the box says so.
            editBox_->setFill(kept != event.text ? kRefused : kWhite);
            showBytesLeft(kept);
            return;
        }
        case TextFieldPhase::Submitted:
        case TextFieldPhase::Ended:
            break;
    }
    const QString text = textField_->text();
    // A caller's submitText takes the place of the write to the instrument, and its result decides
    // in the same way whether the overlay closes.
    const bool taken = params_.submitText ? params_.submitText(text)
                                          : keypadWrite::writeText(*instrument_, params_.row, text,
                                                                   myData().settings);
    if (taken) return close();
    // Refused: the old value stays, and the field stays open to be put right.
    editBox_->setFill(kRefused);
    // Once the field has ended there is nothing left to type in, so the overlay closes and the
    // refused text is dropped.
    if (event.phase == TextFieldPhase::Ended) close();
}

void KeyboardScene::flashRefused() {
    editBox_->setFill(kRefused);
    editBox_->after(kRefusedFlashMs, [this] { editBox_->setFill(kWhite); });
}

// closing_ is not set here but in hide(), so the teardown also runs when the overlay is hidden by
// another route.
void KeyboardScene::close() {
    if (closing_) return;
    manager().hideOverlay("fade", kFadeMs);
}

void KeyboardScene::hide(Phase phase) {
    if (phase != Phase::Will || closing_) return;
    // Set before the teardown, so that any key or field event arriving during it is ignored.
    closing_ = true;
    if (textField_) {
        // Removing the field sends nothing, so a field being ended writes nothing twice.
        textField_->removeSelf();
        textField_ = nullptr;
    }
    stage().setKeyboardFocus(nullptr);
    // The handler holds a pointer to this scene and must not outlive it; 0 means that none is
    // registered.
    if (keyHandler_) stage().removeKeyHandler(keyHandler_);
    keyHandler_ = 0;
}

}  // namespace orvex
