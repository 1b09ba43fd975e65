#pragma once

#include <QString>
#include <chrono>
#include <memory>

#include "core/files/cloud_store.h"
#include "dropbox/dropbox_oauth_v2.h"
#include "dropbox/dropbox_sign_in.h"
#include "dropbox/token_store.h"

namespace orvex::dropbox {

struct DropboxStoreSetup {
    QString appKey = QStringLiteral(ORVEXQ7_DROPBOX_APP_KEY);
    TokenStore* tokens = nullptr;  // not owned; nullptr: the system keychain
    OpenUrl openUrl;               // how the sign-in page is opened
    std::chrono::milliseconds signInTimeout = std::chrono::minutes(5);
    std::chrono::milliseconds stallTimeout = std::chrono::seconds(30);
    std::chrono::milliseconds listDeadline = std::chrono::minutes(1);
};

// The application's Dropbox app folder as a cloud store. The client is made at the first call,
// with the hosts configured then (ORVEXQ7_DROPBOX_*_URL).
class DropboxStore final : public CloudStore {
public:
    explicit DropboxStore(DropboxStoreSetup setup = {});
    ~DropboxStore() override;

    QString name() const override { return "Dropbox"; }
    void list(std::function<void(const CloudListing&)> listener) override;
    void download(const QString& name, std::function<void(const CloudDownload&)> listener) override;
    void upload(const QString& name, const QByteArray& bytes,
                std::function<void(const CloudUpload&)> listener,
                CloudProgress progress = {}) override;
    void remove(const QString& name, CloudListener listener) override;
    void signIn(CloudListener listener) override;
    void signOut(CloudListener listener) override;
    bool signedIn() const override;
    bool signingIn() const override;
    void cancelSignIn() override;
    // Takes "dropboxAccessToken" into the keychain; "dropboxAuthCode", a code of a sign-in long
    // over, is of no use and dropped.
    void adoptSecrets(const QJsonObject& secrets) override;

    DropboxOauthV2& client();

private:
    DropboxStoreSetup setup_;
    std::unique_ptr<TokenStore> keychain_;
    std::unique_ptr<DropboxOauthV2> client_;
};

}  // namespace orvex::dropbox
