#include "app/scenes/event_scene.h"

#include "app/ui/background.h"
#include "app/ui/screen_text.h"
#include "core/app/my_data.h"
#include "core/model/instrument.h"
#include "display/group.h"

namespace orvex {

void EventScene::create(const SceneParams&) {
    const MyData& data = myData();
    drawWhiteBackground(view());
    drawScreenBackground(view());
    const Instrument* current = data.instrumentSettings.current;
    const int number = current ? current->LibID : 1;
    addCaption(view(), QString("Event %1").arg(number), 0.365 * data.screenW, 0.15 * data.screenH);
}

}  // namespace orvex
