/*
 * Shows a label table as a column of touchable rows over a full-screen touch catcher. The
 * constructor builds everything collapsed, open grows it, and close shrinks it and then removes
 * the list from its parent. Both animations go through showHeight, which sizes the background and
 * decides which rows are visible.
 */
#include "app/banner/choice_list.h"

#include "app/banner/label_table.h"
#include "app/ui/panel_style.h"
#include "display/rect.h"
#include "display/text.h"

namespace orvex {

ChoiceList::ChoiceList(const LabelTable& table, Options options) : options_(std::move(options)) {
    const Options& o = options_;
    setName("choiceList");
    auto* catcher = add<Rect>(o.screenW / 2, o.screenH / 2, o.screenW, o.screenH);
    catcher->setFill(Paint::none());
    // The catcher paints nothing, so it must be told to take touches all the same.
    catcher->setHitWhenTransparent(true);
    catcher->addTouchListener([this](const TouchEvent& event) {
        if (event.phase == TouchPhase::Ended) close();
        return true;
    });

    const auto& entries = table.entries();
    // The extra row height becomes a margin, half above and half below. Four rows of 30 centred on
    // 200 give a height of 150, from 125 to 275, with row centres from 155 to 245.
    fullHeight_ = double(entries.size() + 1) * o.rowHeight;
    background_ = add<Rect>(o.x, o.y, o.width, fullHeight_);
    background_->setFill(Color(1, 1, 1));
    background_->setStroke(panelStyle::kBorder);
    background_->setStrokeWidth(2);
    TextStyle style;
    style.font = o.font;
    style.size = o.fontSize;
    style.color = Color(0, 0, 0);
    const double top = o.y - fullHeight_ / 2 + o.rowHeight;
    for (size_t i = 0; i < entries.size(); ++i) {
        const double rowY = top + double(i) * o.rowHeight;
        Rect* row = add<Rect>(o.x, rowY, o.width, o.rowHeight);
        row->setFill(Color(1, 1, 1));
        row->setName(entries[i].first);
        const QString name = entries[i].first;
        row->addTouchListener([this, name](const TouchEvent& event) {
            // A touch that ends while the list is shrinking chooses nothing.
            if (event.phase != TouchPhase::Ended || closing_) return true;
            // Closing first means the closing callback runs before the chosen one.
            close();
            if (options_.chosen) options_.chosen(name);
            return true;
        });
        rows_.push_back(row);
        labels_.push_back(add<Text>(entries[i].second, o.x, rowY, style));
    }
    showHeight(0);
}

void ChoiceList::open() {
    animate(kOpenMs, [this](double p) { showHeight(p * fullHeight_); });
}

void ChoiceList::close() {
    if (closing_) return;
    closing_ = true;
    setTouchEnabled(false);
    if (options_.closing) options_.closing();
    // Starting from the present height lets a half-open list shrink without a jump.
    const double from = background_->height();
    // Stops an opening still under way, and must precede the new animation so as not to cancel
    // that too.
    cancelClockWork();
    animate(
        kOpenMs, [this, from](double p) { showHeight((1 - p) * from); }, [this] { removeSelf(); });
}

// The list grows from its centre; a row shows once the list has reached it.
void ChoiceList::showHeight(double height) {
    background_->setSize(options_.width, height);
    const double top = options_.y - height / 2;
    const double bottom = options_.y + height / 2;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const double half = options_.rowHeight / 2;
        // The half unit absorbs rounding. In the example of four rows, the middle two appear at
        // height 60 and the outer two at 120.
        const bool inside =
            rows_[i]->y() - half >= top - 0.5 && rows_[i]->y() + half <= bottom + 0.5;
        rows_[i]->setVisible(inside);
        labels_[i]->setVisible(inside);
    }
}

}  // namespace orvex
