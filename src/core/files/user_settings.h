#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace orvex {

// The user settings kept in "settings.json"; keys this build does not know are kept as read,
// except those that look like secrets (tokens, passwords, codes of a sign-in): those are held
// in `secrets` for whoever keeps such things safely, and are never written back.
struct UserSettings {
    QString language = "en";
    bool muted = false;
    double startTime = 0;
    double freqSteps = 10000;  // a period in µs: 10000 µs is 100 Hz
    double ampSteps = 10000;
    double timeSteps = 10;
    QString activeDirectory;
    std::optional<QString> ipaddress;
    // Where the window was and what it showed when the application last ended: the window's
    // geometry as the toolkit saves it (Base64), the screen's scene name and the tab (from 0).
    std::optional<QString> windowGeometry;
    std::optional<QString> lastScreen;
    std::optional<int> lastTab;
    QJsonObject otherKeys;
    QJsonObject secrets;

    // Copies every key of the record that reads as the right kind; others are ignored.
    void merge(const QJsonObject& record);
    QJsonObject toJson() const;
};

// Whether a key of the settings file names a secret, whatever its value.
bool isSecretKey(const QString& key);

}  // namespace orvex
