#pragma once

#include <QFont>
#include <QString>

#include "display/color.h"
#include "display/display_object.h"

namespace orvex {

enum class TextAlign { Left, Center, Right };

struct TextStyle {
    QString font = {};  // a family or a font file name; "" for the default family
    double size = 16;
    Color color = Color(0, 0, 0);
    double width = 0;  // 0: as wide as the text, one line per "\n"; otherwise wrapped to this
    TextAlign align = TextAlign::Left;
};

// A text. Its box is as wide as the text, or the given width, and as high as its lines; the box
// is placed by the anchor (centred by default) and the lines are aligned within it.
class Text : public DisplayObject {
public:
    Text(const QString& text, double x, double y, TextStyle style = {});

    const QString& text() const { return text_; }
    void setText(const QString& text);
    const TextStyle& style() const { return style_; }
    void setFont(const QString& font);
    void setFontSize(double size);
    void setColor(Color color);
    // 0 returns to a box as wide as the text.
    void setWidth(double width);
    void setAlign(TextAlign align);

    double width() const override;
    double height() const override;
    // Sets the wrap width; the height always follows the text.
    void setSize(double width, double height) override;
    // Whether `text` in this style takes at most `lines` lines, none of them wider than the wrap
    // width (a word longer than a line sticks out of it).
    bool fitsIn(const QString& text, int lines) const;
    // One line cut at the end with "…" where it would be wider than the wrap width, and drawn
    // within its box, so that a long text (or a tall glyph) never reaches past its neighbours.
    void setSingleLine(bool singleLine);

protected:
    QRectF localBounds() const override;
    void paint(QPainter& painter) override;
    bool cachesPaint() const override { return true; }

private:
    int flags() const;
    void relayout();

    QString text_;
    QString shown_;  // the text as drawn: elided in single-line mode
    TextStyle style_;
    bool singleLine_ = false;
    QFont font_;
    QSizeF box_;
};

}  // namespace orvex
