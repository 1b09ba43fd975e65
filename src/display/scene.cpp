/*
 * Finds the stage through view_, which must be set first.
 */
#include "display/scene.h"

#include "display/group.h"

namespace orvex {

Stage& Scene::stage() const {
    return *view_->stage();
}

}  // namespace orvex
