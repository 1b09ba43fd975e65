#pragma once

#include <QString>
#include <ostream>

// Readable QString values in test failures. Every test file that compares QStrings includes
// this, so that one printer is used throughout the executable.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
