#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "app/keypad/keypad_entry.h"
#include "display/color.h"
#include "display/group.h"

namespace orvex {

class KeypadKey;

// The grid of keys of one layout.
class Keypad : public Group {
public:
    struct Options {
        KeypadType type = KeypadType::Unitless;
        double midX = 0, midY = 0;  // the grid's centre; the content area's when 0
        double w = 0, h = 0;        // key size; a tenth of the content height when 0
        double r = 0;               // corner radius; a hundredth of the content height when 0
        Color fillColor = Color(1, 1, 1);
        Color strokeColor = Color(0, 0, 0, 0.8);
        double strokeWidth = 2;
        QString font;
        double fontSize = 16;
        Color fontColor = Color(0, 0, 0);
        std::function<void(const QString& label)> listener;
    };

    explicit Keypad(Options options);

    KeypadType type() const { return options_.type; }
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // The key with this label, or nullptr.
    KeypadKey* key(const QString& label) const;
    const std::vector<KeypadKey*>& keys() const { return keys_; }

    void destroyKeys();
    // Builds the keys of another layout from the same options.
    void changeType(KeypadType type);

private:
    void buildKeys();

    Options options_;
    int rows_ = 0;
    int cols_ = 0;
    std::vector<KeypadKey*> keys_;
};

}  // namespace orvex
