#pragma once

#include <cstdint>

namespace orvex {

// What a screen changed in an instrument's settings and another screen has still to send or
// redraw. The names are those the screens have always used.
enum class ChangeFlag : std::uint8_t {
    updateConfig,
    updateEvent,
    updateHome,
    updatePeriods,
    updatePulse,
    updateTrain,
};

// The change flags of one instrument. Each instrument holds its own, so a flag raised for the
// instrument of one tab is never taken by a screen showing another.
class ChangeFlags {
public:
    void raise(ChangeFlag flag) { bits_ |= bit(flag); }
    // Whether the flag was raised; it is clear afterwards.
    bool take(ChangeFlag flag) {
        const bool raised = isRaised(flag);
        bits_ &= std::uint32_t(~bit(flag));
        return raised;
    }
    bool isRaised(ChangeFlag flag) const { return (bits_ & bit(flag)) != 0; }

private:
    static constexpr std::uint32_t bit(ChangeFlag flag) {
        return std::uint32_t{1} << unsigned(flag);
    }

    std::uint32_t bits_ = 0;
};

}  // namespace orvex
