#pragma once

#include <QUrl>

namespace orvex::dropbox {

// Dropbox's three base addresses: sign-in pages, token and metadata calls, file contents.
// Each can be overridden by an environment variable (ORVEXQ7_DROPBOX_WEB_URL,
// ORVEXQ7_DROPBOX_API_URL, ORVEXQ7_DROPBOX_CONTENT_URL), which is how the tests point the client
// at a local stand-in. An override that is not acceptable leaves that base invalid, so that no
// call goes anywhere unexpected.
struct DropboxHosts {
    QUrl web;
    QUrl api;
    QUrl content;
};

DropboxHosts dropboxHosts();

// https to any host; plain http only to a loopback host.
bool isAcceptableBase(const QUrl& url);
bool isLoopback(const QUrl& url);

}  // namespace orvex::dropbox
