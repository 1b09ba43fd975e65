#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "display/group.h"

namespace orvex {

class LabelTable;
class Rect;
class Text;

// A short list of a label table's choices, opened over a banner value box. A touch that ends
// on a row chooses it; one that ends anywhere else closes the list without a change.
class ChoiceList : public Group {
public:
    static constexpr double kOpenMs = 200;

    struct Options {
        double x = 0, y = 0;  // the value box's centre
        double width = 0, rowHeight = 0;
        double screenW = 0, screenH = 0;
        QString font;
        double fontSize = 16;
        std::function<void(const QString& name)> chosen;
        std::function<void()> closing;  // as the list begins to close, however it closes
    };

    ChoiceList(const LabelTable& table, Options options);

    // The rows, in the table's order.
    const std::vector<Rect*>& rows() const { return rows_; }
    bool isClosing() const { return closing_; }
    // Grows the list to its full height; once it is on the stage.
    void open();
    void close();

private:
    void showHeight(double height);

    Options options_;
    Rect* background_ = nullptr;
    std::vector<Rect*> rows_;
    std::vector<Text*> labels_;
    double fullHeight_ = 0;
    bool closing_ = false;
};

}  // namespace orvex
