// Arbitrary bytes as a row's shown text and a run of keypad keys, pressed on the keypad or
// typed on a physical keyboard. What the entry holds after every key must be a number the row
// can take.
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/keypad/keypad_entry.h"
#include "app/keypad/keypad_layout.h"
#include "fuzz_entries.h"

namespace orvex::fuzz {

namespace {

// The physical key names the keypad knows, and a few it does not.
const QStringList kKeyNames = {"0",           "5",       "9",          "numPad0",
                               "numPad7",     ".",       "numPad.",    "+",
                               "-",           "numPad+", "numPad-",    "enter",
                               "numPadEnter", "escape",  "deleteBack", "deleteForward",
                               "space",       "k",       "h",          "m",
                               "u",           "s",       "v",          "a",
                               "tab",         "Tab",     "x",          "numPad",
                               "numPad10",    "back"};

// An entry holds seven characters: a hundred keys reach every state that more keys reach.
constexpr size_t kMaxInputBytes = 128;

void check(bool holds) {
    if (!holds) std::abort();
}

// "0", "-0", "12", "0.", "-3.25": what the tidying leaves. Returns the number of digits and
// points, or -1 for any other text.
qsizetype numberTextLength(const QString& value) {
    qsizetype i = value.startsWith('-') ? 1 : 0;
    const qsizetype first = i;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
    const qsizetype whole = i - first;
    if (whole == 0 || (whole > 1 && value[first] == '0')) return -1;
    if (i < value.size() && value[i] == '.') {
        ++i;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
    }
    return i == value.size() ? i - first : -1;
}

void checkEntry(const KeypadEntry& entry) {
    const QString& value = entry.value();
    const qsizetype length = numberTextLength(value);
    check(length > 0 && length <= KeypadEntry::kMaxLength);
    const bool signedKind =
        entry.type() == KeypadType::Voltage || entry.type() == KeypadType::Current;
    const double number = entry.number();
    check(std::isfinite(number));
    // Times, frequencies and counts are never negative; counts are whole.
    if (!signedKind) check(!value.contains('-') && number >= 0);
    if (entry.type() == KeypadType::Unitless) {
        check(!value.contains('.') && number == std::floor(number));
    }
}

}  // namespace

int keypadEntry(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size = std::min(size, kMaxInputBytes);
    const auto type = KeypadType(data[0] % 5);
    // The shown text runs to the first NUL byte; every byte after it is one key.
    size_t end = 1;
    while (end < size && data[end] != 0) ++end;
    const QString shown =
        QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(end - 1));
    KeypadEntry entry(type, shown);
    checkEntry(entry);

    QStringList keys;
    for (const auto& row : keypadGrid(type)) {
        for (const QString& label : row) {
            if (!label.isEmpty()) keys << label;
        }
    }
    for (size_t i = end + 1; i < size; ++i) {
        std::optional<QString> label;
        if (data[i] < 0x80)
            label = keys[data[i] % keys.size()];
        else
            label = keypadKeyFor(type, kKeyNames[data[i] % kKeyNames.size()]);
        if (!label) continue;
        entry.press(*label);
        checkEntry(entry);
    }
    return 0;
}

}  // namespace orvex::fuzz
