#include "app/ui/menu_tooltip.h"

#include <algorithm>

#include "display/rounded_rect.h"
#include "display/stage.h"
#include "display/text.h"

namespace orvex {

namespace {

bool strictlyContains(const QRectF& box, QPointF point) {
    return point.x() > box.left() && point.x() < box.right() && point.y() > box.top() &&
           point.y() < box.bottom();
}

}  // namespace

MenuTooltip& MenuTooltip::forStage(Stage& stage) {
    Group& root = stage.root();
    for (int i = 0; i < root.numChildren(); ++i) {
        if (auto* tooltip = dynamic_cast<MenuTooltip*>(root.child(i))) return *tooltip;
    }
    return *root.add<MenuTooltip>();
}

MenuTooltip::MenuTooltip() {
    setName("menuTooltip");
    setOpacity(0);
    // Only ever shown, never touched: touches go to whatever lies beneath.
    setTouchEnabled(false);
}

QString MenuTooltip::text() const {
    return text_ ? text_->text() : QString();
}

void MenuTooltip::update(QPointF pointer, double now, const std::vector<Target>& targets) {
    if (pointer != old_) {
        old_ = pointer;
        startTime_ = now;
        return;
    }
    if (now - startTime_ <= kRestMs) {
        hide();
        return;
    }
    for (const Target& target : targets) {
        if (isActive()) return;
        if (target.object && !target.object->isRemoved() &&
            strictlyContains(target.object->contentBounds(), pointer)) {
            show(target);
        }
    }
}

void MenuTooltip::show(const Target& target) {
    TextStyle style;
    style.font = options_.font;
    style.size = options_.fontSize;
    style.color = Color(0, 0, 0);
    style.width = options_.width;
    style.align = TextAlign::Center;
    text_ = add<Text>(target.text, 0, 0, style);
    background_ = add<RoundedRect>(0, 0, 1.6 * text_->width(), 1.2 * text_->height(), 5);
    background_->setFill(Color(1, 1, 1));
    background_->setStroke(Color(0, 0, 0));
    background_->setStrokeWidth(3);
    background_->toBack();

    // Pulled in from the edges by a tooltip's width, so that the box stays on the screen.
    const double x = target.object->localToContent(QPointF(0, 0)).x();
    const double w = text_->width();
    const double right = stage() ? stage()->contentWidth() - w : x;
    setPosition(std::max(w, std::min(x, right)), options_.y);
    setOpacity(1);
    if (parent() && parent()->indexOf(this) != parent()->numChildren() - 1) toFront();
}

void MenuTooltip::hide() {
    setOpacity(0);
    if (!isActive()) return;
    text_->removeSelf();
    background_->removeSelf();
    text_ = nullptr;
    background_ = nullptr;
}

}  // namespace orvex
