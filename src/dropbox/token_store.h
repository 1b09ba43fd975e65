#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace orvex::dropbox {

// The name under which the access token is kept, and its refresh token beside it.
inline const QString kTokenFileName = "dropboxV2accessToken";
inline const QString kRefreshTokenName = "dropboxV2refreshToken";

struct StoredTokens {
    QString access;
    QString refresh;

    bool empty() const { return access.isEmpty() && refresh.isEmpty(); }
};

// Where tokens live between runs. Operations finish asynchronously (the keychain answers over
// D-Bus); `reachable` false means the store could not be used at all, as opposed to holding
// nothing. Implementations never keep a copy in the clear anywhere else.
class TokenStore {
public:
    using LoadDone = std::function<void(const StoredTokens& tokens, bool reachable)>;
    using Done = std::function<void(bool ok)>;

    virtual ~TokenStore() = default;
    virtual void load(LoadDone done) = 0;
    virtual void save(const StoredTokens& tokens, Done done) = 0;
    virtual void clear(Done done) = 0;
};

// A store in memory, for tests; `reachable` false plays a missing keychain.
class MemoryTokenStore : public TokenStore {
public:
    void load(LoadDone done) override;
    void save(const StoredTokens& tokens, Done done) override;
    void clear(Done done) override;

    StoredTokens tokens;
    bool reachable = true;
};

// The system keychain (Secret Service on Linux) under the service "Orvex Q7 Control".
std::unique_ptr<TokenStore> makeKeychainTokenStore();

}  // namespace orvex::dropbox
