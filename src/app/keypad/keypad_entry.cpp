/*
 * Holds a number as text while it is typed on the keypad, and turns it into model units at the
 * end. For a physical key, keypadKeyFor gives a label of the kind press() takes; press() changes
 * the digits or the unit, then lets tidy() bring the digits back to a readable form. Digits and
 * unit are kept apart, so a change of unit leaves the digits alone, and number() joins them by
 * multiplying.
 */
#include "app/keypad/keypad_entry.h"

#include <QStringList>

namespace orvex {

namespace {

const QString kMicro = QStringLiteral("\u00b5");

// The multiplier of a unit, by the texts it contains, tested in this order.
double multiplierOf(const QString& units, KeypadType type) {
    // Matching is by substring, so order decides: "kHz" and "mHz" both contain "Hz" and must come
    // before it. Plain "s", "V" and "A" match nothing here and reach the last line, so 2 V counts
    // as 2000000 µV.
    if (units.contains(kMicro + "s")) return 1;
    if (units.contains("ms")) return 1000;
    if (units.contains("MHz")) return 1000000;  // a period of 1 µs shows in megahertz
    if (units.contains("kHz")) return 1000;
    if (units.contains("mHz")) return 0.001;
    if (units.contains("Hz")) return 1;
    if (units.contains(kMicro + "V")) return 1;
    if (units.contains("mV")) return 1000;
    if (units.contains(kMicro + "A")) return 1;
    if (units.contains("mA")) return 1000;
    if (type == KeypadType::Unitless) return 1;
    return 1000000;
}

bool isUnitKey(const QString& label) {
    static const QStringList units = {kMicro + "s", "ms", "s", "mHz",        "Hz", "kHz",
                                      kMicro + "V", "mV", "V", kMicro + "A", "mA", "A"};
    return units.contains(label);
}

}  // namespace

KeypadEntry::KeypadEntry(KeypadType type, const QString& shownText) : type_(type) {
    // A unit is what follows a space among the last four bytes of the text. A count has none,
    // whatever the text ends in: it must stay a whole number.
    const QByteArray bytes = shownText.toUtf8();
    // Four bytes hold a space and the longest units: " kHz" is four, and so is " µs", since µ
    // takes two in UTF-8. The space stays in units_.
    const qsizetype from = std::max<qsizetype>(0, bytes.size() - 4);
    const qsizetype space = bytes.indexOf(' ', from);
    if (space >= 0 && type != KeypadType::Unitless) units_ = QString::fromUtf8(bytes.mid(space));
}

bool KeypadEntry::press(const QString& label) {
    const bool signedKind = type_ == KeypadType::Voltage || type_ == KeypadType::Current;
    if (label == "Back") {
        // Taking the last character off "7" or "-7" leaves "" or "-", which tidy() turns into "0"
        // or "-0".
        value_.chop(1);
    } else if (label == "OK") {
        return true;
    } else if (label == "Cancel") {
    } else if (label == "Clear") {
        value_ = "0";
    } else if (label == QStringLiteral("\u00b1")) {
        if (signedKind) value_ = value_.contains('-') ? value_.mid(1) : "-" + value_;
    } else if (isUnitKey(label)) {
        units_ = " " + label;
    } else if (label == ".") {
        if (value_.size() < kMaxLength && !value_.contains('.') && type_ != KeypadType::Unitless)
            value_ += ".";
    } else if (label.size() == 1 && label[0].isDigit()) {
        if (value_.size() < kMaxLength) value_ += label;
    }
    // Anything else (Tab, say) is no key of ours and never becomes text.
    tidy();
    return false;
}

void KeypadEntry::tidy() {
    if (value_.isEmpty()) value_ = "0";
    if (value_ == "-") value_ = "-0";
    if (value_ == "0" || value_ == "-0") return;
    if (value_.startsWith("0.") || value_.startsWith("-0.")) return;
    // One zero is enough to drop, as a press adds at most one character: "0" then "5" is "05", and
    // becomes "5"; "-05" becomes "-5".
    if (value_.startsWith("0")) value_.remove(0, 1);
    if (value_.startsWith("-0")) value_.remove(1, 1);
}

double KeypadEntry::number() const {
    return value_.toDouble() * multiplierOf(units_, type_);
}

std::optional<QString> keypadKeyFor(KeypadType type, const QString& keyName) {
    if (keyName.size() == 1 && keyName[0].isDigit()) return keyName;
    // "numPad7" has exactly seven characters, so "numPadEnter" falls through to its own test
    // below.
    if (keyName.startsWith("numPad") && keyName.size() == 7 && keyName[6].isDigit())
        return keyName.right(1);
    if (keyName == "." || keyName == "numPad.") return ".";
    // Both signs toggle, so "-" pressed twice gives a positive number again.
    if (keyName == "+" || keyName == "-" || keyName == "numPad+" || keyName == "numPad-")
        return QStringLiteral("\u00b1");
    if (keyName == "enter" || keyName == "numPadEnter") return "OK";
    if (keyName == "escape") return "Cancel";
    if (keyName == "deleteBack" || keyName == "deleteForward") return "Back";
    if (keyName == "space") return "Clear";
    const QString micro = QStringLiteral("\u00b5");
    switch (type) {
        case KeypadType::Frequency:
            if (keyName == "k") return "kHz";
            if (keyName == "h") return "Hz";
            if (keyName == "m") return "mHz";
            break;
        case KeypadType::Time:
            if (keyName == "u") return micro + "s";
            if (keyName == "m") return "ms";
            if (keyName == "s") return "s";
            break;
        case KeypadType::Voltage:
            if (keyName == "u") return micro + "V";
            if (keyName == "m") return "mV";
            if (keyName == "v") return "V";
            break;
        case KeypadType::Current:
            if (keyName == "u") return micro + "A";
            if (keyName == "m") return "mA";
            if (keyName == "a") return "A";
            break;
        case KeypadType::Unitless:
            break;
    }
    return std::nullopt;
}

}  // namespace orvex
