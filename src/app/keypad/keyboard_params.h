#pragma once

#include <QRectF>
#include <QString>
#include <functional>

#include "app/banner/banner_rows.h"

namespace orvex {

// What a banner row hands the keypad overlay when it opens it.
struct KeyboardParams {
    BannerRow row;                              // the row, and the setting it edits
    BannerScreen screen = BannerScreen::Train;  // the screen beneath
    int eventNumber = 1;                        // the library event, on the event screen
    QString value;                              // the value in model units (text fields start so)
    QString shownText;                          // what the row's box showed
    QRectF box;                                 // the row's value box, in content units
    QString prompt;                             // a line above the edit box, when given
    // Takes a text row's entry instead of the current instrument's setting; false refuses it.
    std::function<bool(const QString& text)> submitText;
};

}  // namespace orvex
