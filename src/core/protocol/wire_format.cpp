#include "core/protocol/wire_format.h"

#include <charconv>
#include <cmath>
#include <iterator>

namespace orvex {

QString formatWireNumber(double value) {
    if (value == 0) value = 0;  // no "-0" on the wire
    // As "%.14g" prints in the C locale, whatever locale the process runs in: always ".".
    char text[64];
    const auto result =
        std::to_chars(std::begin(text), std::end(text), value, std::chars_format::general, 14);
    return QString::fromLatin1(text, result.ptr - text);
}

std::optional<double> parseNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    // QString reads in the C locale, never the process's.
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace orvex
