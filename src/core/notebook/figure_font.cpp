/*
 * Reads a TrueType file and turns text into widths and SVG path data. The constructor parses the
 * tables once; after that the font is only read, and an invalid one falls back to estimated widths
 * and empty paths. Text goes from code points to glyph numbers, then to advances and kerning in
 * font units, and for drawing also to contours, which are scaled and written as lines and
 * quadratic curves. Measuring and drawing apply the same advances and kerning, so a change to one
 * must be made in the other or layout and outlines drift apart.
 */
#include "core/notebook/figure_font.h"

#include <QFile>
#include <cmath>

namespace orvex {

namespace {

// Every table offset and length is checked against the file before it is read.
constexpr int kMaxCompositeDepth = 4;
// Without outlines, an average Open Sans letter.
constexpr double kEstimatedAdvance = 0.56;

// Formatting with two fixed decimals guarantees a point, so stripping zeros stops there: 100
// becomes "100.00", "100." and then "100", never "1". A tiny negative value ends as "-0", which is
// written as "0".
QString number(double v) {
    // Two decimals of a point are far below what any print shows.
    QString text = QString::number(std::round(v * 100) / 100, 'f', 2);
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    return text == u"-0" ? QStringLiteral("0") : text;
}

}  // namespace

// The bytes must be in data_ before readTables runs, because its reads all go through that member.
FigureFont::FigureFont(QByteArray file) : data_(std::move(file)) {
    valid_ = readTables();
}

const FigureFont& FigureFont::builtIn() {
    // Loaded on first use and then shared. A resource that does not open gives an empty array,
    // which fails the header check and leaves the font invalid.
    static const FigureFont font = [] {
        QFile file(QStringLiteral(":/figure/OpenSans-Regular.ttf"));
        return FigureFont(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }();
    return font;
}

bool FigureFont::inside(qsizetype at, qsizetype length) const {
    // Comparing with the bytes left, instead of adding at and length, keeps a huge length from
    // overflowing the sum.
    return at >= 0 && length >= 0 && at <= data_.size() && length <= data_.size() - at;
}

quint16 FigureFont::u16(qsizetype at) const {
    // A read outside the file yields 0 instead of failing, so callers can follow offsets taken
    // from the file. Values are big-endian: bytes 1 and 2 give 258.
    if (!inside(at, 2)) return 0;
    const auto* p = reinterpret_cast<const uchar*>(data_.constData() + at);
    return quint16(p[0] << 8 | p[1]);
}

qint16 FigureFont::s16(qsizetype at) const {
    return qint16(u16(at));
}

quint32 FigureFont::u32(qsizetype at) const {
    return quint32(u16(at)) << 16 | u16(at + 2);
}

bool FigureFont::readTables() {
    if (!inside(0, 12)) return false;
    const int tables = u16(4);
    qsizetype head = -1, hhea = -1, maxp = -1, cmap = -1, kern = -1, os2 = -1;
    qsizetype cmapLength = 0, kernLength = 0, os2Length = 0, locaLength = 0, hmtxLength = 0;
    for (int i = 0; i < tables; ++i) {
        const qsizetype record = 12 + 16 * qsizetype(i);
        if (!inside(record, 16)) return false;
        const QByteArray tag = data_.mid(record, 4);
        const qsizetype offset = u32(record + 8);
        const qsizetype length = u32(record + 12);
        // One record pointing outside the file rejects the whole font, even if its table is not
        // used here.
        if (!inside(offset, length)) return false;
        if (tag == "head") head = offset;
        if (tag == "hhea") hhea = offset;
        if (tag == "maxp") maxp = offset;
        if (tag == "cmap") cmap = offset, cmapLength = length;
        if (tag == "kern") kern = offset, kernLength = length;
        if (tag == "OS/2") os2 = offset, os2Length = length;
        if (tag == "glyf") glyf_ = offset, glyfLength_ = length;
        if (tag == "loca") loca_ = offset, locaLength = length;
        if (tag == "hmtx") hmtx_ = offset, hmtxLength = length;
    }
    // Offset 0 is the file header and can't be a table, so 0 stands for "not found" in the three
    // members, as -1 does in the locals.
    if (head < 0 || hhea < 0 || maxp < 0 || cmap < 0 || !glyf_ || !loca_ || !hmtx_) return false;
    unitsPerEm_ = u16(head + 18);
    // Also keeps zero out of the later divisions by unitsPerEm_.
    if (unitsPerEm_ < 16) return false;
    longLoca_ = s16(head + 50) == 1;
    numGlyphs_ = u16(maxp + 4);
    numHMetrics_ = u16(hhea + 34);
    if (numHMetrics_ < 1 || numHMetrics_ > numGlyphs_) return false;
    if (hmtxLength < 4 * qsizetype(numHMetrics_)) return false;
    // The table needs one entry more than there are glyphs, because a glyph ends where the next
    // one starts: 100 glyphs in the short form take 2 * 101 = 202 bytes.
    if (locaLength < (longLoca_ ? 4 : 2) * (qsizetype(numGlyphs_) + 1)) return false;
    // Version 2 and later of OS/2 carry the capital height.
    if (os2 >= 0 && os2Length >= 90 && u16(os2) >= 2 && s16(os2 + 88) > 0)
        capHeight_ = s16(os2 + 88) / unitsPerEm_;
    readCmap(cmap, cmapLength);
    // Has to follow readCmap, as it copies from cmap_; a code without a glyph gets 0.
    for (char32_t c = 0; c < latin1_.size(); ++c) latin1_[c] = cmap_.value(c, 0);
    if (kern >= 0) readKerning(kern, kernLength);
    return !cmap_.isEmpty();
}

// The Unicode subtable of format 4 (the Basic Multilingual Plane), which is all labels need.
void FigureFont::readCmap(qsizetype cmap, qsizetype length) {
    const int count = u16(cmap + 2);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = cmap + 4 + 8 * qsizetype(i);
        if (record + 8 > cmap + length) return;
        const int platform = u16(record), encoding = u16(record + 2);
        const bool unicode = platform == 0 || (platform == 3 && encoding == 1);
        const qsizetype table = cmap + qsizetype(u32(record + 4));
        if (!unicode || u16(table) != 4 || !inside(table, u16(table + 2))) continue;
        const int segments = u16(table + 6) / 2;
        // Four parallel arrays follow the 14-byte header, with two bytes of padding after the
        // first. For 3 segments, ends start at 14, starts at 22, deltas at 28 and ranges at 34.
        const qsizetype ends = table + 14, starts = ends + 2 * segments + 2;
        const qsizetype deltas = starts + 2 * segments, ranges = deltas + 2 * segments;
        if (!inside(table, ranges + 2 * segments - table)) continue;
        for (int s = 0; s < segments; ++s) {
            const int end = u16(ends + 2 * s), start = u16(starts + 2 * s);
            const int delta = s16(deltas + 2 * s);
            const qsizetype rangeAt = ranges + 2 * s;
            const int range = u16(rangeAt);
            for (int c = start; c <= end && c != 0xFFFF; ++c) {
                int glyph = 0;
                if (range == 0) {
                    glyph = (c + delta) & 0xFFFF;
                } else {
                    // A nonzero range offset counts from its own place in the file, not from the
                    // start of the table, which is why rangeAt is kept.
                    const qsizetype at = rangeAt + range + 2 * qsizetype(c - start);
                    glyph = inside(at, 2) ? u16(at) : 0;
                    // A 0 found here means no glyph and must stay 0, so the delta is added only to
                    // other values; the mask makes the sum wrap at 65536.
                    if (glyph) glyph = (glyph + delta) & 0xFFFF;
                }
                if (glyph > 0 && glyph < numGlyphs_) cmap_.insert(char32_t(c), quint16(glyph));
            }
        }
        // The first usable subtable is taken and later ones are not merged in.
        return;
    }
}

// Kerning pairs of the first horizontal subtable of format 0.
void FigureFont::readKerning(qsizetype kern, qsizetype length) {
    if (u16(kern) != 0 || u16(kern + 2) < 1) return;
    const qsizetype table = kern + 4;
    const int coverage = u16(table + 4);
    // The low bits must say horizontal, real kerning values and not cross-stream; the high byte is
    // the subtable format.
    if ((coverage & 7) != 1 || (coverage >> 8) != 0) return;
    const int pairs = u16(table + 6);
    const qsizetype first = table + 14;
    if (first + 6 * qsizetype(pairs) > kern + length) return;
    for (int i = 0; i < pairs; ++i) {
        const qsizetype at = first + 6 * qsizetype(i);
        // The left glyph fills the upper half of the key, so pair (36, 57) is stored under 36 *
        // 65536 + 57 = 2359353. Lookups must build the key the same way.
        kerning_.insert(quint32(u16(at)) << 16 | u16(at + 2), s16(at + 4));
    }
}

quint16 FigureFont::glyphOf(char32_t code) const {
    if (code < latin1_.size()) return latin1_[code];
    if (const auto found = cmap_.constFind(code); found != cmap_.constEnd()) return *found;
    // A font without a true minus sign still has a hyphen.
    if (code == 0x2212) return glyphOf(u'-');
    return 0;
}

double FigureFont::advanceOf(quint16 glyph) const {
    // Glyphs past the last full metric share its advance: with 3 metrics, glyph 7 uses metric 2.
    const int metric = std::min(int(glyph), numHMetrics_ - 1);
    return u16(hmtx_ + 4 * qsizetype(metric));
}

double FigureFont::width(const QString& text, double size) const {
    // Counts code points, not UTF-16 units: ten characters at size 12 give 0.56 * 12 * 10 = 67.2.
    if (!valid_) return kEstimatedAdvance * size * double(text.toUcs4().size());
    double units = 0;
    quint16 previous = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const quint16 glyph = glyphOf(code);
        // No kerning is looked up for the first glyph or after a missing one, as both leave
        // previous at 0.
        if (previous) units += kerning_.value(quint32(previous) << 16 | glyph, 0);
        units += advanceOf(glyph);
        previous = glyph;
    }
    return units * size / unitsPerEm_;
}

// Appends the glyph's contours to out, calling itself for the parts of a composite. A point maps
// to dx + scale[0] * x + scale[2] * y and dy + scale[1] * x + scale[3] * y. The depth limit also
// ends a composite that refers back to itself.
void FigureFont::outline(quint16 glyph, double dx, double dy, double scale[4], Contours& out,
                         int depth) const {
    if (glyph >= numGlyphs_ || depth > kMaxCompositeDepth) return;
    // The short form stores half the offset, hence the doubling.
    const qsizetype from = longLoca_ ? qsizetype(u32(loca_ + 4 * qsizetype(glyph)))
                                     : 2 * qsizetype(u16(loca_ + 2 * qsizetype(glyph)));
    const qsizetype to = longLoca_ ? qsizetype(u32(loca_ + 4 * qsizetype(glyph) + 4))
                                   : 2 * qsizetype(u16(loca_ + 2 * qsizetype(glyph) + 2));
    if (to <= from || to > glyfLength_) return;  // an empty glyph (a space) or a broken one
    const qsizetype at = glyf_ + from, end = glyf_ + to;
    const int contours = s16(at);
    const auto place = [&](double x, double y) {
        return std::pair{dx + scale[0] * x + scale[2] * y, dy + scale[1] * x + scale[3] * y};
    };

    if (contours >= 0) {
        std::vector<int> ends;
        for (int c = 0; c < contours; ++c) ends.push_back(u16(at + 10 + 2 * c));
        const int points = ends.empty() ? 0 : ends.back() + 1;
        qsizetype p = at + 10 + 2 * contours;
        p += 2 + u16(p);  // the hinting instructions
        std::vector<quint8> flags;
        while (int(flags.size()) < points && p < end) {
            const quint8 flag = quint8(data_[p++]);
            flags.push_back(flag);
            if (flag & 8 && p < end) {
                // The byte after a repeated flag counts the extra copies, so a count of 3 makes
                // four points in all.
                for (int r = quint8(data_[p++]); r > 0 && int(flags.size()) < points; --r)
                    flags.push_back(flag);
            }
        }
        if (int(flags.size()) < points) return;
        // Each coordinate is a step from the previous one. With shortBit set it is one byte, and
        // sameBit gives its sign (set is positive); without shortBit, sameBit means no change, and
        // otherwise a signed 16-bit step follows.
        const auto coordinates = [&](quint8 shortBit, quint8 sameBit) {
            std::vector<double> values;
            double v = 0;
            for (quint8 flag : flags) {
                if (flag & shortBit) {
                    const double d = p < end ? quint8(data_[p++]) : 0;
                    v += flag & sameBit ? d : -d;
                } else if (!(flag & sameBit)) {
                    v += s16(p);
                    p += 2;
                }
                values.push_back(v);
            }
            return values;
        };
        // All x steps are stored before the y steps and both calls advance the same p, so this
        // order can't be swapped.
        const std::vector<double> xs = coordinates(2, 16);
        const std::vector<double> ys = coordinates(4, 32);
        // Data that ran past the glyph's end drops the whole glyph before any contour has been
        // added.
        if (p > end) return;
        int k = 0;
        // k runs on from one contour to the next: ends of 3 and 7 give points 0 to 3, then 4 to 7.
        for (int last : ends) {
            std::vector<Point> contour;
            for (; k <= last && k < points; ++k) {
                const auto [x, y] = place(xs[size_t(k)], ys[size_t(k)]);
                contour.push_back({x, y, bool(flags[size_t(k)] & 1)});
            }
            if (!contour.empty()) out.push_back(std::move(contour));
        }
        return;
    }

    // A composite: other glyphs, each moved and possibly scaled.
    qsizetype p = at + 10;
    for (bool more = true; more && p + 4 <= end;) {
        const int flags = u16(p);
        const quint16 part = u16(p + 2);
        p += 4;
        if (p + ((flags & 1) ? 4 : 2) > end) return;
        double ox = 0, oy = 0;
        if (flags & 1) {
            ox = s16(p), oy = s16(p + 2);
            p += 4;
        } else {
            ox = qint8(data_[p]), oy = qint8(data_[p + 1]);
            p += 2;
        }
        if (!(flags & 2)) ox = oy = 0;  // points matched by number: not used by this font
        double m[4] = {1, 0, 0, 1};
        // Signed fixed point with 14 fraction bits: 8192 reads as 0.5.
        const auto f2dot14 = [&](qsizetype q) { return s16(q) / 16384.0; };
        if (flags & 8) {
            m[0] = m[3] = f2dot14(p);
            p += 2;
        } else if (flags & 0x40) {
            m[0] = f2dot14(p), m[3] = f2dot14(p + 2);
            p += 4;
        } else if (flags & 0x80) {
            m[0] = f2dot14(p), m[1] = f2dot14(p + 2), m[2] = f2dot14(p + 4), m[3] = f2dot14(p + 6);
            p += 8;
        }
        // The part's offset goes through the parent's transform only; its own matrix m affects its
        // points but not where it is placed.
        const auto [px, py] = place(ox, oy);
        // The parent's matrix applied after the part's. With a parent of (s, 0, 0, -s) and a part
        // scaled by 0.5, this gives (0.5s, 0, 0, -0.5s).
        double combined[4] = {scale[0] * m[0] + scale[2] * m[1], scale[1] * m[0] + scale[3] * m[1],
                              scale[0] * m[2] + scale[2] * m[3], scale[1] * m[2] + scale[3] * m[3]};
        outline(part, px, py, combined, out, depth + 1);
        more = flags & 0x20;
    }
}

QString FigureFont::pathData(const QString& text, double x, double y, double size) const {
    if (!valid_) return {};
    const double s = size / unitsPerEm_;
    QString d;
    // Kept in font units and scaled only when an outline is placed, so kerning and advances add up
    // without conversion.
    double pen = 0;
    quint16 previous = 0;
    for (uint code : text.toUcs4()) {
        const quint16 glyph = glyphOf(char32_t(code));
        if (previous) pen += kerning_.value(quint32(previous) << 16 | glyph, 0);
        Contours contours;
        // Font units have y up; the figure's y points down.
        double scale[4] = {s, 0, 0, -s};
        outline(glyph, x + pen * s, y, scale, contours, 0);
        for (const std::vector<Point>& c : contours) {
            // Quadratic B-splines: two control points in a row imply an on-curve point between.
            const size_t n = c.size();
            // A path has to begin on the curve, so the walk starts at the first on-curve point. If
            // there is none, it starts midway between the first and last control points. Contours
            // reaching this loop have at least one point, as outline skips empty ones.
            size_t first = 0;
            while (first < n && !c[first].onCurve) ++first;
            Point start = first < n
                              ? c[first]
                              : Point{(c[0].x + c[n - 1].x) / 2, (c[0].y + c[n - 1].y) / 2, true};
            // With no on-curve point, starting from the last index makes the loop visit c[0] first
            // and c[n - 1] last.
            if (first == n) first = n - 1;
            d += u'M' + number(start.x) + u' ' + number(start.y);
            Point control{0, 0, false};
            bool pending = false;  // a control point waits for the point it curves to
            const auto curve = [&](double x, double y) {
                d += u'Q' + number(control.x) + u' ' + number(control.y) + u' ' + number(x) + u' ' +
                     number(y);
            };
            // Running up to n returns to the point at first, so the closing segment is drawn as
            // well.
            for (size_t i = 1; i <= n; ++i) {
                const Point& q = c[(first + i) % n];
                if (q.onCurve) {
                    if (pending)
                        curve(q.x, q.y);
                    else
                        d += u'L' + number(q.x) + u' ' + number(q.y);
                    pending = false;
                } else {
                    // Two control points in a row, say (0, 0) and (10, 4), are joined at their
                    // midpoint (5, 2); the second then waits for its own end point.
                    if (pending) curve((control.x + q.x) / 2, (control.y + q.y) / 2);
                    control = q;
                    pending = true;
                }
            }
            // Only a contour made up of control points alone still has one waiting here, and it
            // curves back to the start.
            if (pending) curve(start.x, start.y);
            d += u'Z';
        }
        pen += advanceOf(glyph);
        previous = glyph;
    }
    return d;
}

}  // namespace orvex
