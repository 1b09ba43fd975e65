/*
 * Takes the keychain token store through one round trip against the keyring of the D-Bus session:
 * clear, save, load, reopen and clear again. The store answers by callback, so load() and finish()
 * wait until the callback has filled a local optional and then return a plain value. The steps of
 * the test depend on their order, because each checks what the one before left in the keyring.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <optional>

#include "dropbox/token_store.h"
#include "support/wait_until.h"

namespace orvex::test {
namespace {

using namespace orvex::dropbox;

class KeychainTokenStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString reason = qEnvironmentVariable("ORVEXQ7_NO_KEYRING");
        if (!reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            GTEST_SKIP() << "no private D-Bus session: run through tests/support/with-keyring.sh";
        }
    }

    // With no answer in time this records a failure and returns empty tokens with false, so the
    // caller's own checks still run.
    std::pair<StoredTokens, bool> load() {
        std::optional<std::pair<StoredTokens, bool>> got;
        store->load([&got](const StoredTokens& t, bool reachable) { got = {t, reachable}; });
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        return got.value_or(std::pair<StoredTokens, bool>{{}, false});
    }
    bool finish(const std::function<void(TokenStore::Done)>& start) {
        std::optional<bool> ok;
        start([&ok](bool done) { ok = done; });
        EXPECT_TRUE(waitUntil([&] { return ok.has_value(); }));
        return ok.value_or(false);
    }

    std::unique_ptr<TokenStore> store = makeKeychainTokenStore();
};

TEST_F(KeychainTokenStoreTest, SavesLoadsAndClearsBothTokens) {
    // An entry left by an earlier run would spoil the checks for an empty store.
    ASSERT_TRUE(finish([&](auto done) { store->clear(done); }));
    // Reachable with empty tokens means that the keyring answered and holds nothing, which differs
    // from a keyring that cannot be asked.
    EXPECT_TRUE(load().second);
    EXPECT_TRUE(load().first.empty());

    ASSERT_TRUE(finish([&](auto done) {
        store->save({"sl.keychain-access", "keychain-refresh"}, done);
    }));
    auto [tokens, reachable] = load();
    EXPECT_TRUE(reachable);
    EXPECT_EQ(tokens.access, "sl.keychain-access");
    EXPECT_EQ(tokens.refresh, "keychain-refresh");

    // A second store object (a restart) reads the same entry under the token's name.
    store = makeKeychainTokenStore();
    EXPECT_EQ(load().first.access, "sl.keychain-access");
    if (QProcess::execute("sh", {"-c", "command -v secret-tool >/dev/null"}) == 0) {
        QProcess lookup;
        lookup.start("secret-tool", {"search", "--all", "user", "dropboxV2accessToken"});
        lookup.waitForFinished();
        // The value is looked for in both output streams together, so it does not matter which one
        // the tool prints it to.
        const QByteArray found = lookup.readAllStandardOutput() + lookup.readAllStandardError();
        EXPECT_TRUE(found.contains("sl.keychain-access")) << found.toStdString();
    }

    ASSERT_TRUE(finish([&](auto done) { store->clear(done); }));
    EXPECT_TRUE(load().first.empty());
}

}  // namespace
}  // namespace orvex::test
