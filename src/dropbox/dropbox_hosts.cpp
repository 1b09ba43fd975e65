/*
 * Builds the three base addresses, each from its environment variable or the built-in default, and
 * replaces one that fails the scheme and host check with an invalid URL.
 */
#include "dropbox/dropbox_hosts.h"

#include <QHostAddress>

namespace orvex::dropbox {

namespace {

QUrl base(const char* variable, const char* fallback) {
    const QString override = qEnvironmentVariable(variable);
    const QUrl url(override.isEmpty() ? QString::fromLatin1(fallback) : override);
    return isAcceptableBase(url) ? url : QUrl();
}

}  // namespace

bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    if (host.compare("localhost", Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isAcceptableBase(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == "https") return true;
    return url.scheme() == "http" && isLoopback(url);
}

DropboxHosts dropboxHosts() {
    return {base("ORVEXQ7_DROPBOX_WEB_URL", "https://www.dropbox.com"),
            base("ORVEXQ7_DROPBOX_API_URL", "https://api.dropboxapi.com"),
            base("ORVEXQ7_DROPBOX_CONTENT_URL", "https://content.dropboxapi.com")};
}

}  // namespace orvex::dropbox
