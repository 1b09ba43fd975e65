#pragma once

#include <QString>

#include "display/color.h"

namespace orvex {

class Group;
class Text;

// The application's text colour as the display layer takes it.
Color defaultTextColor();

// A caption in the application's font, size and colour, centred at (x, y).
Text* addCaption(Group& parent, const QString& text, double x, double y);

}  // namespace orvex
