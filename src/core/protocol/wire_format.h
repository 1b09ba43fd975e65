#pragma once

#include <QString>
#include <optional>

namespace orvex {

// A number as it travels on the wire: the shortest form with at most 14 significant digits,
// with "." as the decimal point whatever the locale.
QString formatWireNumber(double value);

// Reads a reply or a user's text as a number (surrounding blanks allowed, "." as the decimal
// point whatever the locale); nothing for text that is not a finite number.
std::optional<double> parseNumber(const QString& text);

}  // namespace orvex
