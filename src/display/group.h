#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "display/display_object.h"

namespace orvex {

// A display group: children drawn in order, the last on top, positioned relative to the
// group's origin. Removing a group removes everything in it.
class Group : public DisplayObject {
public:
    Group();
    ~Group() override;

    // Makes a child on top of the others: group.add<Rect>(x, y, w, h).
    template <class T, class... Args>
    T* add(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* child = owned.get();
        insertionTarget().adoptHere(std::move(owned), -1);
        return child;
    }

    // Moves an object of the same stage into this group, on top or at index; its x and y stay
    // as they were, now relative to this group.
    void insert(DisplayObject* child, int index = -1);

    int numChildren() const { return static_cast<int>(children_.size()); }
    DisplayObject* child(int index) const;
    int indexOf(const DisplayObject* child) const;
    void removeAllChildren();

protected:
    bool hitsSelf(QPointF local) const override {
        Q_UNUSED(local);
        return false;
    }
    void forEachChild(const std::function<void(DisplayObject&)>& fn) const override;
    // Where add() and insert() put children; a scroll view puts them into its content.
    virtual Group& insertionTarget() { return *this; }
    void adoptHere(std::unique_ptr<DisplayObject> child, int index);

private:
    friend class DisplayObject;
    friend class Stage;

    std::unique_ptr<DisplayObject> release(DisplayObject* child);
    void restack(std::size_t from);

    std::vector<std::unique_ptr<DisplayObject>> children_;
};

}  // namespace orvex
