/*
 * Says which keys each kind of value gets and where each key stands. keypadGrid gives the labels
 * by row and column, and keyPlace turns a row and column of such a grid into a centre and a width,
 * so both must be used with the same grid. The labels are the untranslated ones that
 * KeypadEntry::press compares with.
 */
#include "app/keypad/keypad_layout.h"

#include <QCoreApplication>

namespace orvex {

// The words among the keys' names, for the translation tools: the keys show them translated.
[[maybe_unused]] constexpr const char* kKeyWords[] = {
    QT_TRANSLATE_NOOP("orvex::KeypadKey", "Back"),
    QT_TRANSLATE_NOOP("orvex::KeypadKey", "OK"),
    QT_TRANSLATE_NOOP("orvex::KeypadKey", "Cancel"),
    QT_TRANSLATE_NOOP("orvex::KeypadKey", "Clear"),
};

const KeypadGrid& keypadGrid(KeypadType type) {
    const QString micro = QStringLiteral("\u00b5");
    const QString sign = QStringLiteral("\u00b1");
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const KeypadGrid time = {{"1", "2", "3", "", "Back"},
                                    {"4", "5", "6", micro + "s", "OK"},
                                    {"7", "8", "9", "ms", "Cancel"},
                                    {"", "0", ".", "s", "Clear"}};
    static const KeypadGrid frequency = {{"1", "2", "3", "", "Back"},
                                         {"4", "5", "6", "mHz", "OK"},
                                         {"7", "8", "9", "Hz", "Cancel"},
                                         {"", "0", ".", "kHz", "Clear"}};
    static const KeypadGrid voltage = {{"1", "2", "3", "", "Back"},
                                       {"4", "5", "6", micro + "V", "OK"},
                                       {"7", "8", "9", "mV", "Cancel"},
                                       {sign, "0", ".", "V", "Clear"}};
    static const KeypadGrid current = {{"1", "2", "3", "", "Back"},
                                       {"4", "5", "6", micro + "A", "OK"},
                                       {"7", "8", "9", "mA", "Cancel"},
                                       {sign, "0", ".", "A", "Clear"}};
    // Four columns instead of five: a count has no unit keys, sign or point.
    static const KeypadGrid unitless = {{"1", "2", "3", "Back"},
                                        {"4", "5", "6", "OK"},
                                        {"7", "8", "9", "Cancel"},
                                        {"", "0", "", "Clear"}};
    switch (type) {
        case KeypadType::Time:
            return time;
        case KeypadType::Frequency:
            return frequency;
        case KeypadType::Voltage:
            return voltage;
        case KeypadType::Current:
            return current;
        case KeypadType::Unitless:
            break;
    }
    return unitless;
}

KeyPlace keyPlace(const KeypadGrid& grid, int i, int j, double midX, double midY, double w,
                  double h) {
    const double rows = double(grid.size());
    const double cols = double(grid.front().size());
    KeyPlace place;
    // With five columns, midX = 500 and w = 100, the step is 110: column 0 is centred at 280,
    // column 2 at 500 and column 4 at 720.
    place.centre = {midX - (cols / 2 - j - 0.5) * 1.1 * w, midY - (rows / 2 - i - 0.5) * 1.1 * h};
    place.width = w;
    if (j == int(cols) - 1) {
        place.width = 2 * w;
        // Column 4 then moves from 720 to 820 and spans 720 to 920, which leaves 60 after column 3
        // instead of the usual 10.
        place.centre.rx() += w;
    }
    return place;
}

}  // namespace orvex
