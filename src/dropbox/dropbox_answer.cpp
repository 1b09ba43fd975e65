#include "dropbox/dropbox_answer.h"

#include <QJsonObject>

#include "core/files/config_file.h"

namespace orvex::dropbox {

namespace {

constexpr qsizetype kMaxSummary = 160;

QJsonObject errorRecord(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object() : QJsonObject();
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
    const QJsonValue error = errorRecord(body).value("error");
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
    const QJsonObject record = errorRecord(body);
    QString summary = record.value("error_summary").toString();
    while (summary.endsWith('.') || summary.endsWith('/')) summary.chop(1);
    if (summary.isEmpty()) summary = record.value("error_description").toString();
    if (summary.isEmpty() && record.value("error").isString()) {
        summary = record.value("error").toString();
    }
    if (summary.isEmpty()) summary = QString("HTTP status %1").arg(status);
    return "Dropbox: " + oneLine(summary);
}

}  // namespace orvex::dropbox
