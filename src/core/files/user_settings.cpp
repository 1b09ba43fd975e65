/*
 * Converts user settings from and to their JSON record. merge sorts the keys three ways: known
 * ones go into typed fields, those that look like secrets into secrets, the rest into otherKeys.
 * toJson builds the record from otherKeys and the fields, so unknown keys survive a load and save
 * while secrets do not.
 */
#include "core/files/user_settings.h"

#include <QJsonValue>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

void readString(const QJsonObject& record, const char* key, QString& into) {
    const QJsonValue value = record.value(QLatin1String(key));
    if (value.isString()) into = value.toString();
}

// Leaves the optional as it was when the key is missing or not a string; one that is still empty
// is later omitted by toJson.
void readString(const QJsonObject& record, const char* key, std::optional<QString>& into) {
    const QJsonValue value = record.value(QLatin1String(key));
    if (value.isString()) into = value.toString();
}

void readNumber(const QJsonObject& record, const char* key, double& into) {
    const QJsonValue value = record.value(QLatin1String(key));
    if (value.isDouble()) into = value.toDouble();
}

// Has to list the keys that merge reads by name. One left out would also land in otherKeys or, if
// its name looks like a secret, in secrets.
const QStringList& knownKeys() {
    static const QStringList keys{"language",       "muted",      "startTime",       "freqSteps",
                                  "ampSteps",       "timeSteps",  "activeDirectory", "ipaddress",
                                  "windowGeometry", "lastScreen", "lastTab"};
    return keys;
}

}  // namespace

bool isSecretKey(const QString& key) {
    static const QStringList words{"token",    "secret", "password",   "passwd",
                                   "authcode", "apikey", "credential", "privatekey"};
    QString folded = key.toLower();
    // Case and separators do not matter: "Auth_Code" and "auth-code" both become "authcode". The
    // words are matched anywhere in the key, so "apiTokenId" counts through "token".
    folded.remove('_').remove('-');
    return std::any_of(words.begin(), words.end(),
                       [&folded](const QString& word) { return folded.contains(word); });
}

void UserSettings::merge(const QJsonObject& record) {
    readString(record, "language", language);
    if (record.value("muted").isBool()) muted = record.value("muted").toBool();
    readNumber(record, "startTime", startTime);
    readNumber(record, "freqSteps", freqSteps);
    readNumber(record, "ampSteps", ampSteps);
    readNumber(record, "timeSteps", timeSteps);
    readString(record, "activeDirectory", activeDirectory);
    readString(record, "ipaddress", ipaddress);
    readString(record, "windowGeometry", windowGeometry);
    readString(record, "lastScreen", lastScreen);
    // A tab is a small whole number; anything else is no tab.
    if (const QJsonValue tab = record.value("lastTab");
        tab.isDouble() && tab.toDouble() >= 0 && tab.toDouble() < 1000 &&
        tab.toDouble() == std::floor(tab.toDouble())) {
        // The cast is exact, since just whole numbers from 0 to 999 get here: 3.0 gives 3, while
        // 2.5, -1 and 1000 leave lastTab unchanged.
        lastTab = int(tab.toDouble());
    }
    for (auto it = record.begin(); it != record.end(); ++it) {
        // Skipped even when its value had the wrong kind, so a bad value is not carried along as
        // an unknown key.
        if (knownKeys().contains(it.key())) continue;
        if (isSecretKey(it.key())) {
            // insert replaces a value already held under the key, so the latest merge wins.
            secrets.insert(it.key(), it.value());
        } else {
            otherKeys.insert(it.key(), it.value());
        }
    }
}

QJsonObject UserSettings::toJson() const {
    // The other keys go in first, so a typed field wins if both hold the same key.
    QJsonObject record = otherKeys;
    record.insert("language", language);
    record.insert("muted", muted);
    record.insert("startTime", startTime);
    record.insert("freqSteps", freqSteps);
    record.insert("ampSteps", ampSteps);
    record.insert("timeSteps", timeSteps);
    record.insert("activeDirectory", activeDirectory);
    if (ipaddress) record.insert("ipaddress", *ipaddress);
    if (windowGeometry) record.insert("windowGeometry", *windowGeometry);
    if (lastScreen) record.insert("lastScreen", *lastScreen);
    if (lastTab) record.insert("lastTab", *lastTab);
    return record;
}

}  // namespace orvex
