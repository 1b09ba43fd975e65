/*
 * Reads Dropbox's HTTP answers into plain values, without network access or state. Status and body
 * go in, and a kind, a message, tokens or listing entries come out. Bodies that are not the
 * expected JSON fall through to empty values or nothing, so callers need no separate check before
 * using these functions.
 */
#include "dropbox/dropbox_answer.h"

#include <QJsonObject>

#include "core/files/config_file.h"
#include "core/format/dprint.h"
#include "dropbox/dropbox_oauth_v2.h"

namespace orvex::dropbox {

namespace {

constexpr qsizetype kMaxSummary = 160;

// Anything that is not a JSON object gives an empty one, so lookups on it yield empty strings
// instead of needing an error path.
QJsonObject bodyObject(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object() : QJsonObject();
}

// Tokens travel in an "Authorization" header.
bool isHeaderSafe(const QString& token) {
    for (const QChar c : token) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e) return false;
    }
    // An empty string passes, which readTokenAnswer relies on for an answer without a refresh
    // token.
    return true;
}

QString oneLine(QString text) {
    for (QChar& c : text) {
        // Control characters become spaces first, because simplified only collapses whitespace. A
        // text over the limit ends up as 160 characters and the "…".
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
    // Only an error object with a ".tag" can say that the token expired. An error given as a plain
    // string, or an unreadable body, leaves the tag empty and counts as an invalid token.
    const QJsonValue error = bodyObject(body).value("error");
    const QString tag = error.isObject() ? error.toObject().value(".tag").toString() : QString();
    return tag == "expired_access_token" ? AnswerKind::ExpiredToken : AnswerKind::InvalidToken;
}

std::optional<QJsonDocument> decodeAnswer(const QByteArray& body) {
    QByteArray text = body;
    if (text.contains(configFile::kHeader.toUtf8())) {
        const qsizetype brace = text.indexOf('{');
        // A header with no brace after it leaves empty text, which fails to parse and so returns
        // nothing.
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
    // The loop above strips "path/not_found/..." down to "path/not_found". A summary made of
    // padding alone ends up empty and falls through to the next source.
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
    // Only the access token must be present; a refresh token may be empty but not malformed.
    if (tokens.access.isEmpty() || !isHeaderSafe(tokens.access) || !isHeaderSafe(tokens.refresh))
        return std::nullopt;
    return tokens;
}

ListingPage readListingPage(const QJsonDocument& answer) {
    const QJsonObject page = answer.object();
    const QString cursor = page.value("cursor").toString();
    // Without a cursor there is no way to ask for the next page, so has_more alone does not count
    // and the listing ends here.
    return {page.value("entries").toArray(), cursor,
            page.value("has_more").toBool() && !cursor.isEmpty()};
}

// 2^53: every whole number up to it is exact in a JSON number, and it fits a qint64.
constexpr double kLargestSize = 9007199254740992.0;

std::vector<CloudEntry> listedEntries(const QJsonArray& entries) {
    std::vector<CloudEntry> listed;
    for (const QJsonValue value : entries) {
        const QJsonObject record = value.toObject();
        CloudEntry entry;
        entry.name = record.value("name").toString();
        const QJsonValue size = record.value("size");
        // Folders and deleted entries carry no size; files always do. A size beyond what a
        // file can have is taken as the largest, which no copy fetches.
        const QString tag = record.value(".tag").toString();
        const double bytes = size.toDouble(-1);
        const bool sized = size.isDouble() && bytes >= 0;
        entry.isFile = (tag.isEmpty() || tag == "file") && sized;
        // A missing size reads as -1 and stays -1. The limit is applied before the cast, as
        // converting a double beyond the range of qint64 is undefined: 1e300 becomes 2^53.
        entry.size = !sized ? -1 : bytes < kLargestSize ? qint64(bytes) : qint64(kLargestSize);
        entry.revision = record.value("rev").toString();
        // The content hash stands in when there is no "rev", so a change can still be noticed.
        if (entry.revision.isEmpty()) entry.revision = record.value("content_hash").toString();
        listed.push_back(entry);
    }
    return listed;
}

}  // namespace orvex::dropbox
