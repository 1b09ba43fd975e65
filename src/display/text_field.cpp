/*
 * Keeps a native QLineEdit lying over the field's box on the stage. Text, font, hints and
 * placeholder are stored in members, so they can be set before a stage exists; attachedToStage
 * builds the widget from them, and place runs on every frame to keep its rectangle, font and
 * visibility in step with the scene. Focus goes both ways: beginEditing and endEditing move the
 * widget's focus, while a focus change that starts in the widget comes back through FocusWatcher
 * and is turned into a request to the stage. Listeners hear of all this through notify.
 */
#include "display/text_field.h"

#include <QEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "display/fonts.h"
#include "display/key_event.h"
#include "display/object_item.h"
#include "display/stage.h"

namespace orvex {

// Tells the field when its widget gains or loses the keyboard by other means than the stage
// (a click into it), and hands it the keys that are not the widget's.
class TextField::FocusWatcher final : public QObject {
public:
    explicit FocusWatcher(TextField& field) : field_(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Focus events are only observed: they still reach the widget, which needs them for its
        // cursor. For key events the return value of keyEvent decides whether the widget sees the
        // key.
        if (event->type() == QEvent::FocusIn) field_.focusChanged(true);
        if (event->type() == QEvent::FocusOut) field_.focusChanged(false);
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            return field_.keyEvent(static_cast<const QKeyEvent&>(*event));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TextField& field_;
};

TextField::TextField(double x, double y, double width, double height)
    : width_(std::max(width, 0.0)), height_(std::max(height, 0.0)) {
    setPosition(x, y);
}

// The filter comes off first, because deleting a widget that has focus can send it a FocusOut, and
// the watcher would then call into a field already being destroyed. After a detach, edit_ is null
// once the deferred deletion has run, and nothing is left to do.
TextField::~TextField() {
    if (edit_) {
        edit_->removeEventFilter(watcher_.get());
        delete edit_.data();
    }
}

QString TextField::text() const {
    return edit_ ? edit_->text() : text_;
}

void TextField::setText(const QString& text) {
    text_ = text;
    // Setting an equal text again would still move the cursor to the end and drop the undo
    // history, so it is skipped.
    if (edit_ && edit_->text() != text) edit_->setText(text);
}

void TextField::setFont(const QString& font, double size) {
    size = std::max(size, 1.0);
    if (font_ == font && fontSize_ == size) return;
    font_ = font;
    fontSize_ = size;
    // applyFont returns early when the pixel size is unchanged, which would miss a change of
    // family alone. Pixel sizes are at least 1, so 0 never matches and forces the font to be set.
    placedFontPixels_ = 0;
    applyFont();
}

void TextField::setHasBackground(bool background) {
    background_ = background;
    if (edit_) edit_->setFrame(background);
    if (edit_) edit_->setStyleSheet(background ? QString() : "background: transparent;");
}

void TextField::setPlaceholder(const QString& placeholder) {
    placeholder_ = placeholder;
    if (edit_) edit_->setPlaceholderText(placeholder);
}

void TextField::setInputMethodHints(Qt::InputMethodHints hints) {
    hints_ = hints;
    if (edit_) edit_->setInputMethodHints(hints);
}

int TextField::addListener(std::function<void(const TextFieldEvent&)> listener) {
    return listeners_.add(std::move(listener));
}

void TextField::removeListener(int id) {
    listeners_.remove(id);
}

QLineEdit* TextField::lineEdit() const {
    return edit_;
}

void TextField::setSize(double width, double height) {
    if (changeBox(width_, height_, width, height)) place();
}

void TextField::attachedToStage() {
    QWidget* viewport = stage()->view()->viewport();
    edit_ = new QLineEdit(viewport);
    edit_->setText(text_);
    edit_->setPlaceholderText(placeholder_);
    edit_->setInputMethodHints(hints_);
    watcher_ = std::make_unique<FocusWatcher>(*this);
    edit_->installEventFilter(watcher_.get());
    // Passes the stored value through the setter again, now that there is a widget to take it.
    setHasBackground(background_);
    // textEdited fires for the user's changes only, so setText sends no Editing event; textChanged
    // below also covers changes made by code. With edit_ as context, the connections end with the
    // widget.
    QObject::connect(edit_, &QLineEdit::textEdited, edit_, [this](const QString& text) {
        text_ = text;
        notify(TextFieldPhase::Editing);
    });
    QObject::connect(edit_, &QLineEdit::textChanged, edit_,
                     [this](const QString& text) { text_ = text; });
    QObject::connect(edit_, &QLineEdit::returnPressed, edit_,
                     [this] { notify(TextFieldPhase::Submitted); });
    place();
    // The widget follows the box wherever its groups move it.
    onEveryFrame([this] { place(); });
}

void TextField::detachedFromStage() {
    // Listeners and editing_ are cleared before the focus moves, so the FocusOut caused below
    // finds nothing to report.
    listeners_.clear();
    editing_ = false;
    if (edit_ && edit_->hasFocus()) stage()->view()->setFocus(Qt::OtherFocusReason);
    if (edit_) {
        edit_->removeEventFilter(watcher_.get());
        edit_->hide();
        // Deferred, since the detach may be running inside one of the widget's own signals, such
        // as a Return that removes the field.
        edit_->deleteLater();
    }
}

void TextField::beginEditing() {
    if (!edit_) return;
    // The focus change can call focusChanged at once, so editing_ is tested only afterwards; this
    // keeps Began to one per editing session.
    edit_->setFocus(Qt::OtherFocusReason);
    if (editing_) return;
    editing_ = true;
    notify(TextFieldPhase::Began);
}

void TextField::endEditing() {
    const bool wasEditing = editing_;
    // Cleared before the focus moves: focusChanged(false) then sees no editing in progress and
    // does not ask the stage a second time.
    editing_ = false;
    if (edit_ && edit_->hasFocus()) stage()->view()->setFocus(Qt::OtherFocusReason);
    if (wasEditing) notify(TextFieldPhase::Ended);
}

// Acts only on changes the stage does not know of yet. A click into the widget arrives with
// editing_ false and asks for the keyboard; a loss while the stage still names this field gives it
// back.
void TextField::focusChanged(bool in) {
    if (isRemoved() || !stage()) return;
    if (in && !editing_) {
        if (stage()->keyboardFocus() != this) stage()->setKeyboardFocus(this);
    } else if (!in && editing_ && stage()->keyboardFocus() == this) {
        stage()->setKeyboardFocus(nullptr);
    }
}

bool TextField::passesKey(const QString& keyName) {
    return keyName == "escape" || keyName == "tab" || keyName == "up" || keyName == "down" ||
           keyName == "back";
}

// The widget would keep the releases of every key, and Tab would move the keyboard away.
bool TextField::keyEvent(const QKeyEvent& event) {
    const auto key =
        KeyEvent::fromQt(event, event.type() == QEvent::KeyPress ? KeyPhase::Down : KeyPhase::Up);
    if (!key || !passesKey(key->keyName)) return false;
    if (stage() && !isRemoved()) stage()->dispatchKey(*key);
    // True stops the event at the filter, so a passed key is kept from the widget even when there
    // is no stage to take it.
    return true;
}

void TextField::place() {
    if (!edit_ || !stage()) return;
    const QRectF box = localBounds();
    const QPointF topLeft = stage()->toViewport(localToContent(box.topLeft()));
    const QPointF bottomRight = stage()->toViewport(localToContent(box.bottomRight()));
    // Two mapped corners may come out swapped, hence normalized. toAlignedRect then rounds
    // outward: edges at 10.2 and 20.5 become 10 and 21, so no part of the box is left uncovered.
    const QRect rect = QRectF(topLeft, bottomRight).normalized().toAlignedRect();
    if (rect != placed_) {
        placed_ = rect;
        edit_->setGeometry(rect);
    }
    applyFont();
    const bool shown = !isRemoved() && item().isVisible() && item().effectiveOpacity() > 0;
    if (edit_->isVisible() != shown) edit_->setVisible(shown);
}

void TextField::applyFont() {
    if (!edit_ || !stage()) return;
    // The font follows the view's scale: size 16 at scale 1.5 gives 24 pixels. The lower bound of
    // 1 is there because Qt rejects a pixel size of 0.
    const int pixels = std::max(1, static_cast<int>(std::lround(fontSize_ * stage()->viewScale())));
    if (pixels == placedFontPixels_) return;
    placedFontPixels_ = pixels;
    QFont font(Fonts::family(font_));
    font.setPixelSize(pixels);
    edit_->setFont(font);
}

void TextField::notify(TextFieldPhase phase) {
    TextFieldEvent event;
    event.phase = phase;
    event.text = text();
    listeners_.callAll(event);
}

}  // namespace orvex
