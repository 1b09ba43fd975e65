/*
 * Keeps child objects in a vector whose order is the drawing order and copies that order into the
 * z values of their graphics items. A new child enters through adoptHere(), which links owner,
 * item and stage. insert() moves an existing one: within the same group it reorders the vector,
 * otherwise release() gives up ownership in the old group and adoptHere() takes it in the new one.
 */
#include "display/group.h"

#include <algorithm>

#include "display/display_log.h"
#include "display/object_item.h"

namespace orvex {

Group::Group() {
    item().setFlag(QGraphicsItem::ItemHasNoContents);
}

Group::~Group() {
    // Children first, while this group's item still holds theirs.
    while (!children_.empty()) children_.pop_back();
}

DisplayObject* Group::child(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
}

int Group::indexOf(const DisplayObject* child) const {
    // From the top: what is taken off is most often what was put on last.
    for (std::size_t i = children_.size(); i-- > 0;) {
        if (children_[i].get() == child) return static_cast<int>(i);
    }
    return -1;
}

void Group::forEachChild(const std::function<void(DisplayObject&)>& fn) const {
    for (const auto& child : children_) fn(*child);
}

void Group::adoptHere(std::unique_ptr<DisplayObject> child, int index) {
    DisplayObject* raw = child.get();
    // An index below zero or past the end means on top.
    const std::size_t at =
        index < 0 || index > numChildren() ? children_.size() : static_cast<std::size_t>(index);
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), std::move(child));
    raw->parent_ = this;
    raw->item().setParentItem(&item());
    restack(at);
    if (stage()) raw->setStageRecursively(stage());
    // A child put into a removed group is detached too, so both are in the same state.
    if (isRemoved()) raw->detachRecursively();
}

void Group::insert(DisplayObject* child, int index) {
    Group& target = insertionTarget();
    if (&target != this) {
        target.insert(child, index);
        return;
    }
    if (!child || child->isRemoved() || !child->parent_) return;
    // Walks from this group up to the root: if the child is met on the way, moving it here would
    // make it own itself.
    for (const DisplayObject* up = this; up; up = up->parent_) {
        if (up == child) {
            qCWarning(lcDisplay) << "cannot insert a group into itself";
            return;
        }
    }
    if (child->stage() && stage() && child->stage() != stage()) {
        qCWarning(lcDisplay) << "cannot move an object to another stage";
        return;
    }
    if (child->parent_ == this) {
        const int from = indexOf(child);
        auto owned = std::move(children_[static_cast<std::size_t>(from)]);
        children_.erase(children_.begin() + from);
        // The index counts after the child has been taken out: in [a, b, c], moving a to 2 gives
        // [b, c, a]. Positions from the lower of the old and new places have shifted, so restack()
        // starts there, here at 0.
        const std::size_t at =
            index < 0 || index > numChildren() ? children_.size() : static_cast<std::size_t>(index);
        children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), std::move(owned));
        restack(std::min(at, static_cast<std::size_t>(from)));
        return;
    }
    adoptHere(child->parent_->release(child), index);
}

void Group::removeAllChildren() {
    while (!children_.empty()) children_.back()->removeSelf();
}

std::unique_ptr<DisplayObject> Group::release(DisplayObject* child) {
    const int index = indexOf(child);
    if (index < 0) return {};
    auto owned = std::move(children_[static_cast<std::size_t>(index)]);
    children_.erase(children_.begin() + index);
    // The item keeps its old graphics parent until adoptHere() sets the new one.
    owned->parent_ = nullptr;
    return owned;
}

void Group::restack(std::size_t from) {
    for (std::size_t i = from; i < children_.size(); ++i) {
        children_[i]->item().setZValue(static_cast<double>(i));
    }
}

}  // namespace orvex
