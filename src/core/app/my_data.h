#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

namespace orvex {

class InstrumentMaster;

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
    // Read from older files only, to be moved into the keychain; never written back.
    std::optional<QString> dropboxAccessToken;
    std::optional<QString> ipaddress;
    QJsonObject otherKeys;

    // Copies every key of the record that reads as the right kind; others are ignored.
    void merge(const QJsonObject& record);
    QJsonObject toJson() const;
};

// Transient state. The change flags are each instrument's own (`Instrument::changes`).
struct AppState {
    QString OrvexQ7Rev = "orvexq7-Test";
    double ampScale = 100;
    double timeScale = 1;
    double eventRectAlpha = 0;
    bool appResumed = false;
    QString revision = ORVEXQ7_APP_REVISION;
    std::optional<int> activeTab;
    std::optional<QString> fileview;
    std::optional<bool> scalingAmplitude;
};

struct DropboxBuildSettings {
    QString appKey = ORVEXQ7_DROPBOX_APP_KEY;
    QString appKeySecret;
    QString tokenType = "bearer";
};

// The application-wide state store. The instrument the screens show is the registry's
// `current()`.
struct MyData {
    bool debugPrint = false;
    std::unique_ptr<InstrumentMaster> orvexMaster;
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
