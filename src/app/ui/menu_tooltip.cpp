#include "app/ui/menu_tooltip.h"

#include <algorithm>

#include "display/rounded_rect.h"
#include "display/stage.h"
#include "display/text.h"

namespace orvex {

namespace {

constexpr double kEdgeMargin = 4;  // the border and a little air between box and screen edge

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

void MenuTooltip::attachedToStage() {
    // A tooltip goes as soon as nothing feeds it any more (its bar has gone with its screen),
    // a touch begins or an alert opens; the bar's update runs before this in a frame.
    onEveryFrame([this] {
        Stage* onStage = stage();
        const bool fed = updatedAt_ == onStage->clock().frameCount();
        if (isActive() && (!fed || onStage->isTouchActive() || !onStage->pendingAlerts().empty()))
            hide();
    });
}

void MenuTooltip::update(QPointF pointer, double now, const std::vector<Target>& targets) {
    if (stage()) updatedAt_ = stage()->clock().frameCount();
    // Only a target of this bar is followed: the one shown may belong to a bar that has gone.
    if (isActive() && std::none_of(targets.begin(), targets.end(), [this](const Target& target) {
            return target.object == shownFor_;
        })) {
        hide();
    }
    if (stage() && (stage()->isTouchActive() || !stage()->pendingAlerts().empty())) {
        // Rest starts afresh once the touch has ended or the alert has gone.
        hide();
        old_ = pointer;
        startTime_ = now;
        return;
    }
    if (pointer != old_) {
        old_ = pointer;
        startTime_ = now;
        // It names what lies under the pointer, and goes when the pointer leaves it.
        if (isActive() && !(shownFor_ && strictlyContains(shownFor_->contentBounds(), pointer)))
            hide();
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
    const double padding = 0.5 * options_.fontSize;
    background_ =
        add<RoundedRect>(0, 0, text_->width() + 2 * padding, text_->height() + padding, 5);
    background_->setFill(Color(1, 1, 1));
    background_->setStroke(Color(0, 0, 0));
    background_->setStrokeWidth(3);
    background_->toBack();

    // Under its button, its top at the options' y, pulled in so that the box stays on the
    // screen.
    const QRectF bounds = target.object->contentBounds();
    const double x = bounds.center().x();
    const double half = background_->width() / 2 + kEdgeMargin;
    const double right = stage() ? stage()->contentWidth() - half : x;
    // Beside its object: above it, or below where there is no room above.
    const double height = background_->height();
    double y = options_.y + height / 2;
    if (target.besideObject) {
        y = bounds.top() - kEdgeMargin - height / 2;
        if (y - height / 2 < 0) y = bounds.bottom() + kEdgeMargin + height / 2;
    }
    setPosition(std::max(half, std::min(x, right)), y);
    shownFor_ = target.object;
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
    shownFor_ = nullptr;
}

}  // namespace orvex
