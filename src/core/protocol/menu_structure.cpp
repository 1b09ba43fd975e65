/*
 * Looks up enumeration members in either direction by linear search, the first match winning, and
 * holds the one shared menu map, built on the first call.
 */
#include "core/protocol/menu_structure.h"

namespace orvex {

std::optional<int> Enumeration::numberOf(const QString& name) const {
    for (const auto& [member, number] : members_) {
        if (member == name) return number;
    }
    return std::nullopt;
}

std::optional<QString> Enumeration::nameOf(double number) const {
    for (const auto& [member, value] : members_) {
        if (value == number) return member;
    }
    return std::nullopt;
}

const MenuStructure& menuStructure() {
    static const MenuStructure map;
    return map;
}

}  // namespace orvex
