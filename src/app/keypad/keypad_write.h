#pragma once

#include <QString>

#include "app/banner/banner_rows.h"

namespace orvex {

class Instrument;
struct UserSettings;

// Where a keypad entry or a text goes, by row. A setting's row edits it through the one edit
// path, and the instrument's sender sends what changed; the step sizes are the user's own.
namespace keypadWrite {

inline constexpr int kTextLimitBytes = 16;

// Writes n (in model units, frequencies in Hz) for the row. Returns false when the entry was
// refused: a frequency of 0 has no period, an amplitude step is a positive magnitude, a PIN
// has at most five digits.
bool writeNumber(Instrument& instrument, const BannerRow& row, int eventNumber, double n,
                 UserSettings& settings);

// The text cut back to at most the limit's bytes of UTF-8, never inside a character.
QString limitText(const QString& text);

// An IPv4 or IPv6 address, or a host name of letters, digits, "-" and "." (the link's rule).
bool isValidAddress(const QString& text);

// Writes a text row ("Name", "Protocol", "Address"). Returns false when it was refused (an
// address that is none); a new address reconnects the link and is saved with the settings.
bool writeText(Instrument& instrument, const BannerRow& row, const QString& text,
               UserSettings& settings);

}  // namespace keypadWrite

}  // namespace orvex
