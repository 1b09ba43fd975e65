/*
 * Lays out one key for each labelled cell of the grid that belongs to the keypad type. The
 * constructor fills in missing positions and sizes from the content area and builds the keys;
 * changeType() swaps them for another layout with the same options, so the listener carries over.
 */
#include "app/keypad/keypad.h"

#include "app/app_data.h"
#include "app/keypad/keypad_key.h"
#include "app/keypad/keypad_layout.h"

namespace orvex {

Keypad::Keypad(Options options) : options_(std::move(options)) {
    const AppData& data = appData();
    Options& o = options_;
    if (o.midX == 0) o.midX = data.contentW / 2;
    if (o.midY == 0) o.midY = data.contentH / 2;
    if (o.w <= 0) o.w = data.contentH / 10;
    if (o.h <= 0) o.h = data.contentH / 10;
    if (o.r <= 0) o.r = data.contentH / 100;
    setName("keypad");
    buildKeys();
}

KeypadKey* Keypad::key(const QString& label) const {
    for (KeypadKey* k : keys_) {
        if (k->label() == label) return k;
    }
    return nullptr;
}

void Keypad::destroyKeys() {
    for (KeypadKey* k : keys_) k->removeSelf();
    keys_.clear();
}

void Keypad::changeType(KeypadType type) {
    // The type must be set before buildKeys(), which reads it to choose the grid.
    options_.type = type;
    destroyKeys();
    buildKeys();
}

void Keypad::buildKeys() {
    const Options& o = options_;
    const KeypadGrid& grid = keypadGrid(o.type);
    rows_ = int(grid.size());
    // The first row sets the column count for the whole grid, so no row may be shorter.
    cols_ = int(grid.front().size());
    for (int i = 0; i < rows_; ++i) {
        for (int j = 0; j < cols_; ++j) {
            const QString& label = grid[size_t(i)][size_t(j)];
            // Blank cells get no key, so keys_ can hold fewer than rows × columns.
            if (label.isEmpty()) continue;
            const KeyPlace place = keyPlace(grid, i, j, o.midX, o.midY, o.w, o.h);
            KeypadKey::Options key;
            key.label = label;
            key.x = place.centre.x();
            key.y = place.centre.y();
            key.width = place.width;
            key.height = o.h;
            key.radius = o.r;
            key.fill = o.fillColor;
            key.stroke = o.strokeColor;
            key.strokeWidth = o.strokeWidth;
            key.font = o.font;
            key.fontSize = o.fontSize;
            key.fontColor = o.fontColor;
            key.listener = o.listener;
            keys_.push_back(add<KeypadKey>(std::move(key)));
        }
    }
}

}  // namespace orvex
