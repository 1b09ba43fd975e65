/*
 * Puts the white ground and the logo on a screen, sized from the screen's dimensions, in whichever
 * group the caller passes.
 */
#include "app/ui/background.h"

#include "app/app_data.h"
#include "display/group.h"
#include "display/image.h"
#include "display/rect.h"

namespace orvex {

Rect* drawWhiteBackground(Group& parent) {
    const AppData& data = appData();
    Rect* white = parent.add<Rect>(data.screenW / 2, data.screenH / 2, data.screenW, data.screenH);
    white->setFill(Color(1, 1, 1));
    return white;
}

Image* drawBackground(Group& parent, const BackgroundOptions& options) {
    const AppData& data = appData();
    const double w = options.w.value_or(data.screenW);
    // Without a height the logo keeps its proportions: a width of 1000 gives a height of about
    // 411.
    const double h = options.h.value_or(kLogoAspect * w);
    Image* logo = parent.add<Image>("images/orvexlogo.png", options.x.value_or(data.screenW / 2),
                                    options.y.value_or(data.screenH / 2), w, h);
    logo->setOpacity(options.alpha);
    return logo;
}

Image* drawScreenBackground(Group& parent) {
    const AppData& data = appData();
    // The logo thus spans from 0.0365 to 0.6935 of the screen's width, which leaves the right-hand
    // part free.
    return drawBackground(parent, {.x = 0.365 * data.screenW,
                                   .y = 0.5 * data.screenH,
                                   .w = 1.8 * 0.365 * data.screenW,
                                   .h = std::nullopt});
}

}  // namespace orvex
