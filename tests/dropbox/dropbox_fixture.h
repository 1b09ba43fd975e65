#pragma once

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <memory>
#include <optional>
#include <vector>

#include "core/documents_dir.h"
#include "dropbox/dropbox_oauth_v2.h"
#include "dropbox/token_store.h"
#include "support/dropbox_stand_in.h"
#include "support/wait_until.h"

namespace orvex::test {

// A client talking to a fresh stand-in, with tokens in memory and a browser that only records
// the addresses it is asked to open.
class DropboxFixture : public ::testing::Test {
protected:
    DropboxFixture() {
        standIn.accessToken = "sl.good";
        standIn.refreshToken = "refresh-1";
        store.tokens = {"sl.good", "refresh-1"};
    }

    dropbox::DropboxOptions options() {
        dropbox::DropboxOptions o;
        o.appKey = standIn.appKey;
        o.hosts = {standIn.base(), standIn.base(), standIn.base()};
        o.store = &store;
        o.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        return o;
    }
    dropbox::DropboxOauthV2& client() {
        if (!made) made = std::make_unique<dropbox::DropboxOauthV2>(options());
        return *made;
    }

    // Runs one call and waits for its listener.
    template <typename Start>
    dropbox::DropboxResult result(Start start) {
        std::optional<dropbox::DropboxResult> got;
        start([&got](const dropbox::DropboxResult& r) { got = r; });
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); })) << "the listener never ran";
        return got.value_or(dropbox::DropboxResult{false, "never answered", {}, {}});
    }

    QStringList paths() const {
        QStringList list;
        for (const auto& request : standIn.requests) list << request.path;
        return list;
    }

    // Plays the browser coming back to the loopback redirect; returns the HTTP status.
    int visit(const QUrl& url) {
        QNetworkAccessManager browser;
        browser.setProxy(QNetworkProxy::NoProxy);
        QNetworkReply* reply = browser.get(QNetworkRequest(url));
        waitUntil([reply] { return reply->isFinished(); });
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply;
        return status;
    }

    DocumentsDir documents;
    DropboxStandIn standIn;
    dropbox::MemoryTokenStore store;
    std::vector<QUrl> opened;
    std::unique_ptr<dropbox::DropboxOauthV2> made;
};

}  // namespace orvex::test
