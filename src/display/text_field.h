#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

#include "display/display_object.h"
#include "display/handler_list.h"

class QKeyEvent;
class QLineEdit;
class QObject;

namespace orvex {

enum class TextFieldPhase { Began, Editing, Submitted, Ended };

struct TextFieldEvent {
    TextFieldPhase phase = TextFieldPhase::Began;
    QString text = {};
};

// A native single-line text field laid over a box of content units, above everything drawn.
// Its events: "began" when it takes the keyboard, "editing" on each change the user makes,
// "submitted" on Return and "ended" when it loses the keyboard. Removing the field sends
// nothing.
class TextField : public DisplayObject {
public:
    TextField(double x, double y, double width, double height);
    ~TextField() override;

    QString text() const;
    void setText(const QString& text);
    // A family or a font file name, and a size in content units.
    void setFont(const QString& font, double size);
    void setHasBackground(bool background);
    void setPlaceholder(const QString& placeholder);
    void setInputMethodHints(Qt::InputMethodHints hints);

    int addListener(std::function<void(const TextFieldEvent&)> listener);
    void removeListener(int id);
    bool isEditing() const { return editing_; }
    // The native widget, once the field is on a stage.
    QLineEdit* lineEdit() const;

    // Keys a single-line field has no use for; they go on to the stage's key handlers while the
    // field has the keyboard, and every other key stays with the field.
    static bool passesKey(const QString& keyName);

    double width() const override { return width_; }
    double height() const override { return height_; }
    void setSize(double width, double height) override;

protected:
    QRectF localBounds() const override { return anchoredBox(width_, height_); }
    void attachedToStage() override;
    void detachedFromStage() override;

private:
    friend class Stage;
    class FocusWatcher;

    void beginEditing();
    void endEditing();
    void focusChanged(bool in);
    bool keyEvent(const QKeyEvent& event);
    void place();
    void applyFont();
    void notify(TextFieldPhase phase);

    double width_;
    double height_;
    QString text_;
    QString font_;
    double fontSize_ = 16;
    bool background_ = true;
    QString placeholder_;
    Qt::InputMethodHints hints_ = Qt::ImhNone;
    bool editing_ = false;
    QRect placed_;
    int placedFontPixels_ = 0;
    QPointer<QLineEdit> edit_;
    std::unique_ptr<QObject> watcher_;
    HandlerList<void(const TextFieldEvent&)> listeners_;
};

}  // namespace orvex
