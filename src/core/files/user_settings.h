#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace orvex {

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

}  // namespace orvex
