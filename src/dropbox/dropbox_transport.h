#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "dropbox/dropbox_request.h"

namespace orvex::dropbox {

// Starts the request; the caller owns the reply. An invalid address gives nullptr.
QNetworkReply* sendRequest(QNetworkAccessManager& manager, const DropboxRequest& request);

}  // namespace orvex::dropbox
