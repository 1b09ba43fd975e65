#pragma once

#include <QString>
#include <optional>

namespace orvex {

// The key sets of the keypad, one per kind of value.
enum class KeypadType { Time, Frequency, Voltage, Current, Unitless };

// The number being typed on the keypad and its unit. It starts at "0" in the unit the row
// showed; keys edit it and OK gives it in model units (µs, µV or µA, Hz, counts).
class KeypadEntry {
public:
    static constexpr int kMaxLength = 7;

    // `shownText` is what the row's box showed: its unit, if any, is kept.
    KeypadEntry(KeypadType type, const QString& shownText);

    KeypadType type() const { return type_; }
    const QString& value() const { return value_; }
    const QString& units() const { return units_; }
    // What the edit box shows.
    QString text() const { return value_ + units_; }

    // Acts on a key by its label; returns true for "OK" (the entry is complete).
    bool press(const QString& label);
    // The entry times the unit's multiplier.
    double number() const;

private:
    void tidy();

    KeypadType type_;
    QString value_ = "0";
    QString units_;
};

// The keypad key that a released physical key stands for, or nothing (left to others).
std::optional<QString> keypadKeyFor(KeypadType type, const QString& keyName);

}  // namespace orvex
