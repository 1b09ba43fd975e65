#pragma once

namespace orvex {

class Instrument;
struct MenuStructure;

// What every settings block is made with: its instrument, the menu map and its own menu id.
struct BlockOptions {
    Instrument* parent = nullptr;
    const MenuStructure* menuStructure = nullptr;
    int id = 1;
};

}  // namespace orvex
