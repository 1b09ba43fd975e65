#include "app/scenes/train_scene.h"

#include "app/ui/background.h"
#include "app/ui/screen_text.h"
#include "core/app/my_data.h"
#include "display/group.h"

namespace orvex {

void TrainScene::create(const SceneParams&) {
    const MyData& data = myData();
    drawWhiteBackground(view());
    drawScreenBackground(view());

    // Two rows of ten tiles centred on 0.365 of the width; the event list 0.325 of the height
    // below the library.
    const double tile = 0.065 * data.screenW;
    const double libraryTop = 0.2 * data.screenH;
    const double captionY = libraryTop - 0.75 * tile;
    addCaption(view(), "Library", 0.365 * data.screenW, captionY);
    addCaption(view(), "Event List", 0.365 * data.screenW, captionY + 0.325 * data.screenH);
}

}  // namespace orvex
