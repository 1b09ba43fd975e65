#include "dropbox/dropbox_transport.h"

#include <QNetworkRequest>

namespace orvex::dropbox {

QNetworkReply* sendRequest(QNetworkAccessManager& manager, const DropboxRequest& request) {
    if (!request.url.isValid() || !isAcceptableBase(request.url)) return nullptr;
    QNetworkRequest out(request.url);
    for (const auto& [name, value] : request.headers) out.setRawHeader(name, value);
    // Answers that move elsewhere are not followed: every address comes from one place.
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    out.setTransferTimeout(60000);
    if (request.method == "GET") return manager.get(out);
    return manager.post(out, request.body);
}

}  // namespace orvex::dropbox
