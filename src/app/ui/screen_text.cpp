/*
 * Builds text in the application's look, reading its font, size and colour from the application
 * data at each call, with nothing cached here.
 */
#include "app/ui/screen_text.h"

#include "app/app_data.h"
#include "display/group.h"
#include "display/text.h"

namespace orvex {

Color defaultTextColor() {
    // The four channels carry over unchanged, alpha included.
    const Rgba& c = appData().defaultFontColor;
    return Color(c.r, c.g, c.b, c.a);
}

Text* addCaption(Group& parent, const QString& text, double x, double y) {
    const AppData& data = appData();
    TextStyle style;
    style.font = data.defaultFont;
    style.size = data.defaultFontSize;
    style.color = defaultTextColor();
    style.align = TextAlign::Center;
    return parent.add<Text>(text, x, y, style);
}

}  // namespace orvex
