/*
 * Measures and paints text in an enlarged layout space, then scales the result back to content
 * units. relayout() derives the font, the shown string and the box from the text, the style and
 * the single-line flag, so a setter that changes one of its inputs announces the change, assigns
 * it and then calls relayout(). paint() only uses those results, with the same flags() as the
 * measuring, so that lines break where they were measured. Colour and alignment need just a
 * repaint.
 */
#include "display/text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "display/fonts.h"

namespace orvex {

namespace {

// Glyphs are laid out at this many times their size and drawn scaled down, so that sizes
// between whole pixels are honoured and text measures the same at every window size.
constexpr double kLayoutScale = 16;

Qt::Alignment alignmentOf(TextAlign align) {
    switch (align) {
        case TextAlign::Center:
            return Qt::AlignHCenter;
        case TextAlign::Right:
            return Qt::AlignRight;
        case TextAlign::Left:
            break;
    }
    return Qt::AlignLeft;
}

}  // namespace

Text::Text(const QString& text, double x, double y, TextStyle style)
    : text_(text), style_(std::move(style)) {
    // Negative values count as 0. A width of 0 means that none is set: lines do not wrap and the
    // box takes the text's own width.
    style_.size = std::max(style_.size, 0.0);
    style_.width = std::max(style_.width, 0.0);
    setPosition(x, y);
    relayout();
}

void Text::setText(const QString& text) {
    if (text_ == text) return;
    aboutToChangeGeometry();
    text_ = text;
    relayout();
    repaint();
}

void Text::setFont(const QString& font) {
    if (style_.font == font) return;
    aboutToChangeGeometry();
    style_.font = font;
    relayout();
}

void Text::setFontSize(double size) {
    size = std::max(size, 0.0);
    if (style_.size == size) return;
    aboutToChangeGeometry();
    style_.size = size;
    relayout();
}

void Text::setColor(Color color) {
    if (style_.color == color) return;
    style_.color = color;
    repaint();
}

void Text::setWidth(double width) {
    width = std::max(width, 0.0);
    if (style_.width == width) return;
    aboutToChangeGeometry();
    style_.width = width;
    relayout();
}

void Text::setAlign(TextAlign align) {
    if (style_.align == align) return;
    style_.align = align;
    repaint();
}

double Text::width() const {
    return box_.width();
}
double Text::height() const {
    return box_.height();
}

void Text::setSize(double width, double height) {
    // The height follows from the text and the width, so only the width can be set.
    Q_UNUSED(height);
    setWidth(width);
}

int Text::flags() const {
    int flags = Qt::AlignTop | alignmentOf(style_.align) | Qt::TextExpandTabs;
    if (style_.width > 0 && !singleLine_) flags |= Qt::TextWordWrap;
    return flags;
}

bool Text::fitsIn(const QString& text, int lines) const {
    const QFontMetricsF metrics(font_);
    // Without a width only newlines make lines: a text with two newlines has three, so it fits
    // when lines is 3 or more.
    if (style_.width <= 0) return text.count('\n') < lines;
    const QRectF room(0, 0, style_.width * kLayoutScale, 1e7);
    // Wrapping is asked for even in single-line mode, where flags() leaves it out, because the
    // question is how many lines the wrapped text would take.
    const QRectF used = metrics.boundingRect(room, flags() | Qt::TextWordWrap, text);
    // Slack for the rounding of scaled glyph advances; a further line would add a whole one.
    return used.width() <= room.width() + 0.5 &&
           used.height() < (lines + 0.5) * metrics.lineSpacing();
}

void Text::setSingleLine(bool singleLine) {
    if (singleLine_ == singleLine) return;
    aboutToChangeGeometry();
    singleLine_ = singleLine;
    relayout();
    repaint();
}

void Text::relayout() {
    font_ = QFont(Fonts::family(style_.font));
    // A size of 12.5 becomes 200 layout pixels, where an unscaled font would have to round it. The
    // minimum of 1 is there because Qt rejects a pixel size of 0.
    font_.setPixelSize(std::max(1, static_cast<int>(std::lround(style_.size * kLayoutScale))));
    // Hinting adjusts glyphs to the pixel grid of the size they are laid out at, which is not the
    // size they are shown at.
    font_.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(font_);
    shown_ = text_;
    if (singleLine_ && style_.width > 0) {
        // Works on a copy: text_ keeps its newlines and full length, so a larger width or leaving
        // single-line mode can bring them back.
        QString line = text_;
        line.replace('\n', ' ');
        shown_ = metrics.elidedText(line, Qt::ElideRight, style_.width * kLayoutScale);
    }
    const QRectF room =
        style_.width > 0 ? QRectF(0, 0, style_.width * kLayoutScale, 1e7) : QRectF();
    const QRectF used = metrics.boundingRect(room, flags(), shown_);
    // A set width holds even when the text is narrower. Otherwise the measured width is scaled
    // back: 800 layout pixels make 50 units.
    const double width = style_.width > 0 ? style_.width : used.width() / kLayoutScale;
    // An empty text still stands one line high.
    const double height =
        (singleLine_ ? metrics.lineSpacing() : std::max(used.height(), metrics.lineSpacing())) /
        kLayoutScale;
    box_ = QSizeF(width, height);
}

QRectF Text::localBounds() const {
    return anchoredBox(box_.width(), box_.height());
}

void Text::paint(QPainter& painter) {
    if (shown_.isEmpty()) return;
    const QRectF r = localBounds();
    painter.save();
    // Shrinks the enlarged font to its real size, so the box below must be enlarged to match: 50
    // units become 800.
    painter.scale(1 / kLayoutScale, 1 / kLayoutScale);
    painter.setFont(font_);
    painter.setPen(style_.color.toQColor());
    const QRectF scaled(r.x() * kLayoutScale, r.y() * kLayoutScale, r.width() * kLayoutScale,
                        r.height() * kLayoutScale);
    // Keeps anything that does not fit the one-line box from showing outside it.
    if (singleLine_) painter.setClipRect(scaled);
    painter.drawText(scaled, flags(), shown_);
    painter.restore();
}

}  // namespace orvex
