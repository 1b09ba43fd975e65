// Arbitrary bytes as the browser's request to the sign-in's loopback address, and a redirect
// built from them the way Dropbox builds one, which must read back as what it carries.
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cstdlib>

#include "dropbox/dropbox_answer.h"
#include "dropbox/dropbox_sign_in.h"
#include "fuzz_entries.h"

namespace orvex::fuzz {

namespace {

using Kind = dropbox::SignInRedirect::Kind;

// A state as the sign-in makes one: 24 characters of the unreserved set.
const QString kState = QStringLiteral("Ab3-._~xYz0123456789qRsT");

// Codes and reasons are short; a longer text only costs time.
constexpr qsizetype kMaxCodeBytes = 1024;

void check(bool holds) {
    if (!holds) std::abort();
}

QByteArray redirect(const QByteArray& query) {
    return "GET /?" + query + " HTTP/1.1\r\nHost: 127.0.0.1:49152\r\nAccept: text/html\r\n\r\n";
}

QByteArray item(const char* name, const QString& value) {
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}

}  // namespace

int signInRequest(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));

    const dropbox::SignInRedirect read = dropbox::readSignInRedirect(bytes, kState);
    check(read.kind != Kind::Code || !read.code.isEmpty());
    check(read.kind == Kind::Code || read.code.isEmpty());
    if (read.kind == Kind::NotCompleted && !read.reason.isEmpty()) {
        // What the status line shows of Dropbox's reason is one line.
        const QJsonObject record{{"error_description", "sign-in not completed: " + read.reason}};
        const QString message = dropbox::failureMessage(0, QJsonDocument(record).toJson());
        for (const QChar c : message) check(c == ' ' || !c.isSpace());
    }

    // The input as the code, or as Dropbox's reason, in a redirect to this sign-in. Addresses
    // keep every character but Unicode's noncharacters, which no browser sends.
    const QString text = QString::fromUtf8(bytes.left(kMaxCodeBytes));
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isNonCharacter(c)) return 0;
    }
    const dropbox::SignInRedirect code = dropbox::readSignInRedirect(
        redirect(item("code", text) + '&' + item("state", kState)), kState);
    check(text.isEmpty() ? code.kind == Kind::NotCompleted
                         : code.kind == Kind::Code && code.code == text);
    const dropbox::SignInRedirect denied = dropbox::readSignInRedirect(
        redirect("error=access_denied&" + item("error_description", text) + '&' +
                 item("state", kState)),
        kState);
    check(denied.kind == Kind::NotCompleted &&
          denied.reason == (text.isEmpty() ? QStringLiteral("access_denied") : text));
    // Another sign-in's redirect carries nothing for this one.
    const dropbox::SignInRedirect other = dropbox::readSignInRedirect(
        redirect(item("code", text) + '&' + item("state", text)), kState);
    check(text == kState || other.kind == Kind::NotOurs);
    return 0;
}

}  // namespace orvex::fuzz
