/*
 * Unpacks the two condition bytes into one flag per bit, assigning every flag on each call so that
 * nothing from an earlier reply remains.
 */
#include "core/model/condition_flags.h"

namespace orvex {

void ConditionFlags::decode(int byte1, int byte2) {
    // The shift is done before the mask: bit(6, 1) is 3 & 1, so true.
    auto bit = [](int byte, int n) { return (byte >> n & 1) != 0; };
    val1Bit7 = bit(byte1, 7);
    val1Bit6 = bit(byte1, 6);
    val1Bit5 = bit(byte1, 5);
    Vmon = bit(byte1, 4);
    Imon = bit(byte1, 3);
    FPGAgen = bit(byte1, 2);
    FPGArun = bit(byte1, 1);
    Enable = bit(byte1, 0);
    val2Bit7 = bit(byte2, 7);
    val2Bit6 = bit(byte2, 6);
    val2Bit5 = bit(byte2, 5);
    val2Bit4 = bit(byte2, 4);
    val2Bit3 = bit(byte2, 3);
    FrontPanelFreeRun = bit(byte2, 2);
    RelayClosed = bit(byte2, 1);
    FrontPanelChanged = bit(byte2, 0);
}

}  // namespace orvex
