#include "app/ui/screen_text.h"

#include "core/app/my_data.h"
#include "display/group.h"
#include "display/text.h"

namespace orvex {

Text* addCaption(Group& parent, const QString& text, double x, double y) {
    const MyData& data = myData();
    const Rgba& c = data.defaultFontColor;
    TextStyle style;
    style.font = data.defaultFont;
    style.size = data.defaultFontSize;
    style.color = Color(c.r, c.g, c.b, c.a);
    style.align = TextAlign::Center;
    return parent.add<Text>(text, x, y, style);
}

}  // namespace orvex
