// Arbitrary bytes as Dropbox's answer to one of the client's calls: a page of the folder
// listing, a token answer, an error, or a downloaded file; or as a file name that goes into a
// request's "Dropbox-API-Arg" header. The first byte picks which, the next two are the HTTP
// status.
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <cstdlib>

#include "core/files/cloud_copy.h"
#include "core/files/config_file.h"
#include "dropbox/dropbox_answer.h"
#include "dropbox/dropbox_request.h"
#include "fuzz_entries.h"

namespace orvex::fuzz {

namespace {

const dropbox::DropboxHosts kHosts{QUrl("https://www.dropbox.com"),
                                   QUrl("https://api.dropboxapi.com"),
                                   QUrl("https://content.dropboxapi.com")};

void check(bool holds) {
    if (!holds) std::abort();
}

// Printable ASCII only: what may stand in an HTTP header.
bool headerSafe(const QByteArray& value) {
    for (const char c : value) {
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

// A "Dropbox-API-Arg" header names exactly the file it was made for.
void checkDownloadOf(const QString& name) {
    const QByteArray argument =
        dropbox::downloadRequest(kHosts, "token", name).header("Dropbox-API-Arg");
    check(headerSafe(argument));
    QJsonParseError error{};
    const QJsonDocument decoded = QJsonDocument::fromJson(argument, &error);
    check(error.error == QJsonParseError::NoError);
    check(decoded.object().value("path").toString() == dropbox::rootPath(name));
}

// A name as the client may send it: listed by Dropbox, or made from a description.
void fileName(const QByteArray& body) {
    const QString name =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
    checkDownloadOf(name);
    const QByteArray argument =
        dropbox::uploadRequest(kHosts, "token", name, {}).header("Dropbox-API-Arg");
    check(headerSafe(argument));
    check(QJsonDocument::fromJson(argument).object().value("path").toString() ==
          dropbox::rootPath(name));
}

void listingPage(const QByteArray& body) {
    const auto answer = dropbox::decodeAnswer(body);
    if (!answer) return;
    const dropbox::ListingPage page = dropbox::readListingPage(*answer);
    if (page.hasMore) {
        const QByteArray next =
            dropbox::listFolderContinueRequest(kHosts, "token", page.cursor).body;
        check(QJsonDocument::fromJson(next).object().value("cursor").toString() == page.cursor);
    }
    const QString folder = QStringLiteral("/documents/Dropbox copy");
    for (const CloudEntry& entry : dropbox::listedEntries(page.entries)) {
        if (!CloudCopy::fetches(entry)) continue;
        const QString& name = entry.name;
        // Whatever the listing says, the local copy stays inside its folder.
        check(configFile::hasConfigurationName(name));
        check(name == QFileInfo(name).fileName());
        check(QFileInfo(QDir::cleanPath(QDir(folder).filePath(name))).path() == folder);
        check(QFileInfo(QDir::cleanPath(configFile::getPath(name, folder))).path() == folder);
        checkDownloadOf(name);
    }
}

void tokenAnswer(int status, const QByteArray& body) {
    const auto tokens = dropbox::readTokenAnswer(status, body);
    if (!tokens) return;
    check(status == 200 && !tokens->access.isEmpty());
    // A token only ever travels as one header line.
    const QByteArray authorization =
        dropbox::listFolderRequest(kHosts, tokens->access).header("Authorization");
    check(headerSafe(authorization) && authorization == "Bearer " + tokens->access.toLatin1());
    check(headerSafe(tokens->refresh.toLatin1()) &&
          QString::fromLatin1(tokens->refresh.toLatin1()) == tokens->refresh);
}

void errorAnswer(int status, const QByteArray& body) {
    dropbox::classifyAnswer(status, body);
    // The status line shows one line of bounded length.
    const QString message = dropbox::failureMessage(status, body);
    check(message.startsWith("Dropbox: ") && message.size() <= 9 + 160 + 1);
    for (const QChar c : message)
        check(c == ' ' || (!c.isSpace() && c.category() != QChar::Other_Control));
}

void downloadedFile(const QByteArray& body) {
    std::optional<SettingsSnapshot> snapshot;
    if (configFile::hasHeader(body)) {
        snapshot = configFile::decode(body);
    } else if (const auto answer = dropbox::decodeAnswer(body); answer && answer->isObject()) {
        snapshot = SettingsSnapshot::fromJson(answer->object());
    }
    if (!snapshot) return;
    // The local copy is written as a configuration file: it reads back as what was downloaded.
    const auto again = configFile::decode(configFile::encode(*snapshot));
    check(again && *again == *snapshot);
}

}  // namespace

int dropboxAnswer(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int status = (data[1] << 8 | data[2]) % 600;
    const QByteArray body =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data) + 3, qsizetype(size - 3));
    switch (data[0] % 5) {
        case 0:
            listingPage(body);
            break;
        case 1:
            tokenAnswer(status, body);
            break;
        case 2:
            errorAnswer(status, body);
            break;
        case 3:
            downloadedFile(body);
            break;
        default:
            fileName(body);
            break;
    }
    return 0;
}

}  // namespace orvex::fuzz
