#pragma once

#include <QString>

#include "app/banner/banner_rows.h"

namespace orvex {

class Instrument;
struct UserSettings;

// Where a keypad entry or a text goes, by row. A setting's row edits it through the one edit
// path, and the instrument's sender sends what changed; the step sizes are the user's own.
namespace keypadWrite {

// What the instrument keeps of a name or a protocol description.
inline constexpr int kTextLimitBytes = 16;
// An address with its port: a host name of at most 253 bytes, brackets, ":" and five digits.
inline constexpr int kAddressLimitBytes = 262;

// Writes n (in model units, frequencies in Hz) for the row. Returns false when the entry was
// refused: a frequency of 0 has no period, an amplitude step is a positive magnitude, a PIN
// has at most five digits.
bool writeNumber(Instrument& instrument, const BannerRow& row, int eventNumber, double n,
                 UserSettings& settings);

// The text cut back to at most `limit` bytes of UTF-8, never inside a character.
QString limitText(const QString& text, int limit = kTextLimitBytes);
// The limit of a text row: the address's, or the instrument's 16 bytes.
int textLimitOf(const BannerRow& row);

// An IPv4 or IPv6 address, or a host name of letters, digits, "-" and "." (the link's rule),
// with a port or without: "host", "host:port", "[v6]:port" or a bare IPv6 address.
bool isValidAddress(const QString& text);
// The address as the "Address" row shows it: with its port when that is not 23.
QString addressText(const QString& address, int port);

// Writes a text row ("Name", "Protocol", "Address"). Returns false when it was refused (an
// address that is none); a new address or port reconnects the link and is saved with the
// settings.
bool writeText(Instrument& instrument, const BannerRow& row, const QString& text,
               UserSettings& settings);

}  // namespace keypadWrite

}  // namespace orvex
