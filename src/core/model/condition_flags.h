#pragma once

#include <QString>
#include <optional>

namespace orvex {

// The instrument's condition bits from the two bytes of "g c". The bits without a meaning
// exist only once a reply has been decoded.
struct ConditionFlags {
    bool Vmon = false;
    bool Imon = false;
    bool FPGAgen = false;
    bool FPGArun = false;
    bool Enable = false;
    bool FrontPanelFreeRun = false;
    bool RelayClosed = false;
    bool FrontPanelChanged = false;
    std::optional<bool> val1Bit7, val1Bit6, val1Bit5;
    std::optional<bool> val2Bit7, val2Bit6, val2Bit5, val2Bit4, val2Bit3;

    void decode(int byte1, int byte2);
    bool operator==(const ConditionFlags&) const = default;
};

}  // namespace orvex
