#pragma once

#include <QString>

#include "app/banner/banner_rows.h"

namespace orvex {

class Instrument;
struct UserSettings;

// Where a keypad entry or a text goes, by row and screen. Values go straight into the blocks;
// the screen beneath sends them when it takes its flags.
namespace keypadWrite {

inline constexpr int kTextLimitBytes = 16;

// Writes n (in model units, frequencies in Hz) for the row. Returns false when the entry was
// refused: a frequency of 0 has no period.
bool writeNumber(Instrument& instrument, BannerScreen screen, int eventNumber, const QString& id,
                 double n, UserSettings& settings);

// The text cut back to at most the limit's bytes of UTF-8, never inside a character.
QString limitText(const QString& text);

// An IPv4 or IPv6 address, or a host name of letters, digits, "-" and "." (the link's rule).
bool isValidAddress(const QString& text);

// Writes a text row ("Name", "Protocol", "Address"). Returns false when it was refused (an
// address that is none); a new address reconnects the link and is saved with the settings.
bool writeText(Instrument& instrument, const QString& id, const QString& text,
               UserSettings& settings);

}  // namespace keypadWrite

}  // namespace orvex
