#include "core/files/user_settings.h"

#include <QJsonValue>
#include <QStringList>
#include <algorithm>

namespace orvex {

namespace {

void readString(const QJsonObject& record, const char* key, QString& into) {
    const QJsonValue value = record.value(QLatin1String(key));
    if (value.isString()) into = value.toString();
}

void readString(const QJsonObject& record, const char* key, std::optional<QString>& into) {
    const QJsonValue value = record.value(QLatin1String(key));
    if (value.isString()) into = value.toString();
}

void readNumber(const QJsonObject& record, const char* key, double& into) {
    const QJsonValue value = record.value(QLatin1String(key));
    if (value.isDouble()) into = value.toDouble();
}

const QStringList& knownKeys() {
    static const QStringList keys{"language", "muted",     "startTime",       "freqSteps",
                                  "ampSteps", "timeSteps", "activeDirectory", "ipaddress"};
    return keys;
}

}  // namespace

bool isSecretKey(const QString& key) {
    static const QStringList words{"token",    "secret", "password",   "passwd",
                                   "authcode", "apikey", "credential", "privatekey"};
    QString folded = key.toLower();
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
    for (auto it = record.begin(); it != record.end(); ++it) {
        if (knownKeys().contains(it.key())) continue;
        if (isSecretKey(it.key())) {
            secrets.insert(it.key(), it.value());
        } else {
            otherKeys.insert(it.key(), it.value());
        }
    }
}

QJsonObject UserSettings::toJson() const {
    QJsonObject record = otherKeys;
    record.insert("language", language);
    record.insert("muted", muted);
    record.insert("startTime", startTime);
    record.insert("freqSteps", freqSteps);
    record.insert("ampSteps", ampSteps);
    record.insert("timeSteps", timeSteps);
    record.insert("activeDirectory", activeDirectory);
    if (ipaddress) record.insert("ipaddress", *ipaddress);
    return record;
}

}  // namespace orvex
