#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <optional>

namespace orvex::dropbox {

// What an answer's HTTP status and error body mean for the caller.
enum class AnswerKind {
    Ok,
    ExpiredToken,  // 401 expired_access_token: refresh once and repeat
    InvalidToken,  // any other 401 (revoked, malformed): sign in afresh
    Failed,        // anything else: a one-line message
};

AnswerKind classifyAnswer(int status, const QByteArray& body);

// The body decoded as JSON; an answer holding the configuration file header is cut to begin at
// its first "{". Nothing when it does not decode.
std::optional<QJsonDocument> decodeAnswer(const QByteArray& body);

// "Dropbox: <summary>" for a failed answer: Dropbox's error_summary (without the trailing
// "/..." padding), else the OAuth error text, else the HTTP status. One line, bounded length.
QString failureMessage(int status, const QByteArray& body);

}  // namespace orvex::dropbox
