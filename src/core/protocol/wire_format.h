#pragma once

#include <QString>
#include <optional>

namespace orvex {

// A number as it travels on the wire: the shortest form with at most 14 significant digits.
QString formatWireNumber(double value);

// Reads a reply or a user's text as a number (surrounding blanks allowed); nothing for
// text that is not a finite number.
std::optional<double> parseNumber(const QString& text);

}  // namespace orvex
