#pragma once

#include <QCoreApplication>
#include <QString>
#include <optional>
#include <vector>

#include "core/link/endpoint.h"
#include "display/color.h"
#include "display/group.h"

namespace orvex {

class Image;
class Instrument;
class ScrollView;
class SceneManager;
class TabButton;

// The bar along the bottom of the working screens with one tab per open instrument, and the
// buttons that add an instrument and remove the one shown. A tab switch goes through the
// transition screen, which builds the screen anew for the chosen instrument.
class InstrumentTabBar : public Group {
    Q_DECLARE_TR_FUNCTIONS(InstrumentTabBar)

public:
    struct Options {
        // Centre and size of the bar; a size of 0 means the screen's, and a centre of 0 the
        // screen's centre.
        double midX = 0, midY = 0, menuWidth = 0, menuHeight = 0;
        QString font;
        double fontSize = 0;  // 0: the application's font size
        Color fontColor = Color(0, 0, 0, 0.75);
        Color stroke = Color(0, 0, 0, 0.8);
        double strokeWidth = 3;

        // What every screen passes: centred at (0.375 W, 0.975 H), 0.75 W by 0.05 H.
        static Options forScreens();
    };

    static constexpr const char* kAddImage = "images/entypo-120-3662.png";
    static constexpr const char* kRemoveImage = "images/entypo-5-3486.png";
    static constexpr double kPressedOpacity = 0.5;

    InstrumentTabBar(SceneManager& scenes, Options options);

    // Once per frame: labels follow the instruments' names, shrunk rather than cut; the tab of
    // an instrument that is not in step carries a mark.
    void update();

    // What the buttons do. Add asks for the new instrument's address, the shown one's to begin
    // with; remove asks first ("Remove <name>?"), and the instrument goes once the screen
    // showing it has gone.
    void askForNewInstrument();
    // A new tab at `endpoint` (the shown instrument's when none is given), named with a name no
    // tab has; the shown instrument stays shown.
    Instrument& addInstrument(std::optional<Endpoint> endpoint = std::nullopt);
    void removeShownInstrument();
    void switchToTab(int tab);
    // Removes an open instrument through the transition screen, showing the tab before it.
    static void removeInstrument(SceneManager& scenes, const Instrument* removed);

    int tabCount() const { return static_cast<int>(tabs_.size()); }
    TabButton& tab(int number) const { return *tabs_.at(static_cast<size_t>(number - 1)); }
    double tabWidth() const;
    ScrollView& strip() const { return *strip_; }
    Image& addButton() const { return *addButton_; }
    Image& removeButton() const { return *removeButton_; }

private:
    static void goThroughTransition(SceneManager& scenes, const Instrument* shown,
                                    const Instrument* removed);
    void buildStrip();
    void rebuildStrip();
    int shownTab() const;

    SceneManager& scenes_;
    Options options_;
    double left_ = 0;  // the bar's left edge
    ScrollView* strip_ = nullptr;
    int stripId_ = 0;  // tabs in the strip when it was last built
    std::vector<TabButton*> tabs_;
    Image* addButton_ = nullptr;
    Image* removeButton_ = nullptr;
};

}  // namespace orvex
