#pragma once

#include <QString>

namespace orvex {

class Group;
class Text;

// A caption in the application's font, size and colour, centred at (x, y).
Text* addCaption(Group& parent, const QString& text, double x, double y);

}  // namespace orvex
