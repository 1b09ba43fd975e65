#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace orvex {

// The simulated instrument's front-panel menus with their stored values. Writes are clamped the
// way the instrument clamps them; identity and network items are read only.
class MenuItems {
public:
    MenuItems(QString serial, int pin);

    // The item's value as sent on the wire; nothing for an item the menus do not have.
    std::optional<QByteArray> read(int menu, int item) const;

    // Stores the value (clamped) and returns it as sent on the wire; nothing when the item does
    // not exist, is read only or the value is not a member of the item's enumeration.
    std::optional<QByteArray> write(int menu, int item, double value);

    // Numeric value of a stored item, 0 for an item that holds none.
    double value(int menu, int item) const;

    // Amplitudes and the level are in µA in "intCurrent" and in µV in every other mode.
    bool inCurrentMode() const;

    // (menu, item) and its value, sorted by menu and item: one block of memory, so that a new
    // instrument is one copy.
    using Values = std::vector<std::pair<std::pair<int, int>, double>>;

private:
    Values::const_iterator find(int menu, int item) const;

    Values values_;
    QString serial_;
    int pin_;
};

}  // namespace orvex
