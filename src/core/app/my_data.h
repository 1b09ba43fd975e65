#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

namespace orvex {

class InstrumentMaster;
class Instrument;

// The user settings kept in "settings.json"; keys this build does not know are kept as read.
struct UserSettings {
    QString language = "en";
    bool muted = false;
    double startTime = 0;
    double freqSteps = 10000;  // a period in µs: 10000 µs is 100 Hz
    double ampSteps = 10000;
    double timeSteps = 10;
    QString activeDirectory;
    std::optional<QString> dropboxAuthCode;
    std::optional<QString> dropboxAccessToken;
    std::optional<QString> ipaddress;
    QJsonObject otherKeys;

    // Copies every key of the record that reads as the right kind; others are ignored.
    void merge(const QJsonObject& record);
    QJsonObject toJson() const;
};

struct MouseState {
    QString name = "mouse";
    double x = 0;
    double y = 0;
    double time = 0;
    bool primaryButtonDown = false;
    bool secondaryButtonDown = false;
    bool middleButtonDown = false;
};

// Transient state: flags that one screen raises and another consumes.
struct AppState {
    QString OrvexQ7Rev = "orvexq7-Test";
    double ampScale = 100;
    double timeScale = 1;
    double eventRectAlpha = 0;
    bool appResumed = false;
    MouseState mouse;
    QString revision = ORVEXQ7_APP_REVISION;
    bool updateConfig = false;
    bool updateEvent = false;
    bool updateHome = false;
    bool updatePeriods = false;
    bool updatePulse = false;
    bool updateTrain = false;
    std::optional<int> activeTab;
    std::optional<QString> fileview;
    std::optional<bool> scalingAmplitude;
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

struct DropboxBuildSettings {
    QString appKey;
    QString appKeySecret;
    QString tokenType = "bearer";
};

// The application-wide state store.
struct MyData {
    bool debugPrint = false;
    std::unique_ptr<InstrumentMaster> orvexMaster;
    struct {
        Instrument* current = nullptr;
    } instrumentSettings;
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
    DropboxBuildSettings dropbox;
    UserSettings settings;
    AppState state;

    MyData();
    ~MyData();
};

MyData& myData();

// Gives the application (or a test) a fresh store.
void resetMyData();

}  // namespace orvex
