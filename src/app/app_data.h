#pragma once

#include <QString>
#include <optional>

namespace orvex {

struct MouseState {
    QString name = "mouse";
    double x = 0;
    double y = 0;
    double time = 0;
    bool primaryButtonDown = false;
    bool secondaryButtonDown = false;
    bool middleButtonDown = false;
};

// Layout records of the screens, in content units.
struct GuiLayout {
    struct {
        double x = 0, y = 0, w = 0;  // no height: the logo keeps its aspect
    } background;
    struct {
        double midX = 0, midY = 0, mWidth = 0, mHeight = 0, divLineX = 0;
    } topMenu;
    struct {
        double midX = 0, midY = 0, bannerHeight = 0, w = 0, h = 0;
    } banner;
    struct {
        double x = 0, y = 0, w = 0, h = 0;
    } bottomGraph;
};

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Rgba&) const = default;
};

// What the screens keep from one to the next: the event chart's scales and handle opacity,
// the chosen tab and the home screen's storage location.
struct ScreenState {
    double ampScale = 100;  // content units per stored amplitude unit
    // The instrument ampScale was fitted for: another one is fitted afresh (compared only).
    const void* ampScaleFor = nullptr;
    double timeScale = 1;  // content units per µs
    double eventRectAlpha = 0;
    std::optional<bool> scalingAmplitude;  // while the amplitude scale is dragged
    std::optional<int> activeTab;
    std::optional<QString> fileview;
};

// What the screens share and the core never sees: the canvas and what is derived from it, the
// default text style, and the last mouse event.
struct AppData {
    double screenW = 0;
    double screenH = 0;
    double contentW = 0;
    double contentH = 0;
    double tileW = 0;
    double panX = 0;
    double panY = 0;
    QString defaultFont;
    double defaultFontSize = 0;
    Rgba defaultFontColor;
    GuiLayout gui;
    MouseState mouse;
    ScreenState screens;
};

AppData& appData();

// Gives the application (or a test) a fresh store.
void resetAppData();

}  // namespace orvex
