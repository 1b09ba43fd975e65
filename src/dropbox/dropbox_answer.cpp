#include "dropbox/dropbox_answer.h"

#include <QJsonObject>

#include "core/files/config_file.h"
#include "core/format/dprint.h"
#include "dropbox/dropbox_oauth_v2.h"

namespace orvex::dropbox {

namespace {

constexpr qsizetype kMaxSummary = 160;

QJsonObject bodyObject(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object() : QJsonObject();
}

// Tokens travel in an "Authorization" header.
bool isHeaderSafe(const QString& token) {
    for (const QChar c : token) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e) return false;
    }
    return true;
}

QString oneLine(QString text) {
    for (QChar& c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control) c = ' ';
    }
    text = text.simplified();
    if (text.size() > kMaxSummary) text = text.left(kMaxSummary) + "…";
    return text;
}

}  // namespace

AnswerKind classifyAnswer(int status, const QByteArray& body) {
    if (status >= 200 && status < 300) return AnswerKind::Ok;
    if (status != 401) return AnswerKind::Failed;
    const QJsonValue error = bodyObject(body).value("error");
    const QString tag = error.isObject() ? error.toObject().value(".tag").toString() : QString();
    return tag == "expired_access_token" ? AnswerKind::ExpiredToken : AnswerKind::InvalidToken;
}

std::optional<QJsonDocument> decodeAnswer(const QByteArray& body) {
    QByteArray text = body;
    if (text.contains(configFile::kHeader.toUtf8())) {
        const qsizetype brace = text.indexOf('{');
        text = brace < 0 ? QByteArray() : text.mid(brace);
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    return document;
}

QString failureMessage(int status, const QByteArray& body) {
    const QJsonObject record = bodyObject(body);
    QString summary = record.value("error_summary").toString();
    while (summary.endsWith('.') || summary.endsWith('/')) summary.chop(1);
    if (summary.isEmpty()) summary = record.value("error_description").toString();
    if (summary.isEmpty() && record.value("error").isString()) {
        summary = record.value("error").toString();
    }
    if (summary.isEmpty()) summary = QString("HTTP status %1").arg(status);
    return "Dropbox: " + oneLine(summary);
}

std::optional<StoredTokens> readTokenAnswer(int status, const QByteArray& body) {
    if (status != 200) return std::nullopt;
    const QJsonObject record = bodyObject(body);
    const StoredTokens tokens{record.value("access_token").toString(),
                              record.value("refresh_token").toString()};
    if (tokens.access.isEmpty() || !isHeaderSafe(tokens.access) || !isHeaderSafe(tokens.refresh))
        return std::nullopt;
    return tokens;
}

ListingPage readListingPage(const QJsonDocument& answer) {
    const QJsonObject page = answer.object();
    const QString cursor = page.value("cursor").toString();
    return {page.value("entries").toArray(), cursor,
            page.value("has_more").toBool() && !cursor.isEmpty()};
}

bool isPlainFileName(const QString& name) {
    if (name.isEmpty() || name.size() > 255 || name.contains("..")) return false;
    for (const QChar c : name) {
        if (c == '/' || c == '\\' || c == ':' || c.category() == QChar::Other_Control) return false;
    }
    return true;
}

QStringList downloadableNames(const QJsonArray& entries) {
    QStringList names;
    for (const QJsonValue value : entries) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value("name").toString();
        const QJsonValue size = entry.value("size");
        if (!configFile::hasConfigurationName(name) || !size.isDouble() ||
            size.toDouble() >= kMaxDownloadBytes) {
            continue;
        }
        if (!isPlainFileName(name)) {
            dprint("Dropbox: skipped a listed name that could leave the folder");
            continue;
        }
        names << name;
    }
    return names;
}

}  // namespace orvex::dropbox
