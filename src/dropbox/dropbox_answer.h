#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>
#include "core/files/cloud_store.h"

#include "dropbox/token_store.h"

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

// The tokens of a token answer (200 with an access token; the refresh token only comes with a
// sign-in), or nothing. A token that could not travel in a header as it is, a line break or a
// character outside printable ASCII in it, makes the answer unusable.
std::optional<StoredTokens> readTokenAnswer(int status, const QByteArray& body);

// One page of a folder listing: its entries, and the cursor of the next page when there is one.
struct ListingPage {
    QJsonArray entries;
    QString cursor;
    bool hasMore = false;
};
ListingPage readListingPage(const QJsonDocument& answer);

// The entries of a listing page as the cloud copy takes them: name, whether it is a file (a
// folder or a deleted entry is not), size and revision.
std::vector<CloudEntry> listedEntries(const QJsonArray& entries);

}  // namespace orvex::dropbox
