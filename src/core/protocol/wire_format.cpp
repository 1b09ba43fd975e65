#include "core/protocol/wire_format.h"

#include <cmath>
#include <cstdio>

namespace orvex {

QString formatWireNumber(double value) {
    if (value == 0) value = 0;  // no "-0" on the wire
    char text[64];
    std::snprintf(text, sizeof text, "%.14g", value);
    return QString::fromLatin1(text);
}

std::optional<double> parseNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace orvex
