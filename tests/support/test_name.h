#pragma once

#include <QChar>
#include <QString>
#include <string>

namespace orvex::test {

// A parameterised test's name from a case's text: each word capitalised, everything but
// letters and digits dropped ("top left turned" → "TopLeftTurned"; empty → "Empty").
inline std::string testName(const QString& text) {
    std::string name;
    bool wordStart = true;
    for (const QChar c : text) {
        if (c.unicode() < 128 && c.isLetterOrNumber()) {
            name += char(wordStart ? c.toUpper().unicode() : c.unicode());
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return name.empty() ? "Empty" : name;
}

}  // namespace orvex::test
