#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUrlQuery>

#include "core/format/dprint.h"
#include "core/session/my_data.h"
#include "dropbox/dropbox_fixture.h"

namespace orvex::test {
namespace {

using namespace orvex::dropbox;

class DropboxClientTest : public DropboxFixture {};

TEST_F(DropboxClientTest, GetTokenWithAStoredTokenOpensNothingAndRunsTheListenerAtOnce) {
    bool ran = false;
    client().getToken([&ran](const DropboxResult& r) { ran = r.done; });
    // Checked without waiting, so the listener has to run inside getToken() itself.
    EXPECT_TRUE(ran);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(standIn.requests.empty());
}

TEST_F(DropboxClientTest, EachFileCallReachesTheStandInAsDropboxExpectsIt) {
    EXPECT_TRUE(result([&](auto l) { client().upload("A.orvexq7", "one", l); }).done);
    EXPECT_TRUE(result([&](auto l) { client().upload("A.orvexq7", "two", l); }).done);
    // The second upload of the same name is kept beside the first under a numbered name. The
    // download below proves it by still returning "one".
    EXPECT_EQ(standIn.files.keys(), QStringList({"A (1).orvexq7", "A.orvexq7"}));
    const DropboxResult download = result([&](auto l) { client().download("A.orvexq7", l); });
    EXPECT_TRUE(download.done);
    EXPECT_EQ(download.body, "one");
    EXPECT_TRUE(result([&](auto l) { client().deleteFile("A.orvexq7", l); }).done);
    EXPECT_EQ(standIn.files.keys(), QStringList({"A (1).orvexq7"}));
    EXPECT_EQ(paths(), QStringList({"/2/files/upload", "/2/files/upload", "/2/files/download",
                                    "/2/files/delete"}));
    EXPECT_TRUE(standIn.problems.isEmpty()) << standIn.problems.join("; ").toStdString();
}

TEST_F(DropboxClientTest, UploadReportsItsProgress) {
    qint64 last = 0;
    const QByteArray bytes(5000, 'x');
    EXPECT_TRUE(result([&](auto l) {
                    client().upload("P.orvexq7", bytes, l,
                                    [&last](qint64 sent, qint64) { last = sent; });
                }).done);
    // The last report has to reach the full 5000 bytes; how many reports come before it is left
    // open.
    EXPECT_EQ(last, bytes.size());
}

TEST_F(DropboxClientTest, AListingAcrossTwoPagesIsListedWhole) {
    // Three files at two to a page need a second request, which must carry the cursor from the
    // first answer.
    standIn.pageSize = 2;
    standIn.files = {{"a.orvexq7", "1"}, {"b.orvexq7", "2"}, {"c.orvexq7", "3"}};
    const DropboxResult listing = result([&](auto l) { client().listFolder(l); });
    ASSERT_TRUE(listing.done);
    EXPECT_EQ(listing.answer.object().value("entries").toArray().size(), 3);
    EXPECT_EQ(paths(), QStringList({"/2/files/list_folder", "/2/files/list_folder/continue"}));
    EXPECT_EQ(QJsonDocument::fromJson(standIn.requests[1].body).object().value("cursor"), "page-1");
}

TEST_F(DropboxClientTest, AnExpiredTokenIsRefreshedOnceAndTheCallRepeated) {
    store.tokens.access = "sl.old";
    standIn.expiredTokens = {"sl.old"};
    standIn.files = {{"A.orvexq7", "x"}};
    EXPECT_TRUE(result([&](auto l) { client().deleteFile("A.orvexq7", l); }).done);
    // One refused call, one refresh, one repeat. The caller's listener sees just the final result.
    EXPECT_EQ(paths(), QStringList({"/2/files/delete", "/oauth2/token", "/2/files/delete"}));
    EXPECT_EQ(store.tokens.access, standIn.accessToken);
    // The refresh replaces the access token and must leave the refresh token in place, or the next
    // expiry would force a sign-in.
    EXPECT_EQ(store.tokens.refresh, "refresh-1");
    EXPECT_TRUE(opened.empty());
}

TEST_F(DropboxClientTest, ARefreshThatFailsClearsTheTokensAndAsksForASignIn) {
    store.tokens.access = "sl.old";
    standIn.expiredTokens = {"sl.old"};
    standIn.refreshFails = true;
    std::optional<DropboxResult> got;
    client().deleteFile("A.orvexq7", [&got](const DropboxResult& r) { got = r; });
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    EXPECT_TRUE(store.tokens.empty());
    // The delete is neither failed nor dropped at this point: it is held until the sign-in ends
    // one way or the other.
    EXPECT_FALSE(got);
    client().cancelSignIn();
    // No wait in between: cancelSignIn() runs the held listener before it returns.
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->done);
    EXPECT_EQ(got->message, "Dropbox: sign-in cancelled");
}

TEST_F(DropboxClientTest, ATokenStillExpiredAfterItsRefreshAsksForASignIn) {
    store.tokens.access = "sl.old";
    // Every token the stand-in hands out is expired at once.
    standIn.expiredTokens = {"sl.old"};
    for (int n = 1; n <= 10; ++n) standIn.expiredTokens << QString("sl.standin-access-%1").arg(n);
    std::optional<DropboxResult> got;
    client().deleteFile("A.orvexq7", [&got](const DropboxResult& r) { got = r; });
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    // Just one refresh is tried. A client that refreshed after each refusal would go round here
    // without end.
    EXPECT_EQ(paths(), QStringList({"/2/files/delete", "/oauth2/token", "/2/files/delete"}));
    client().cancelSignIn();
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->done);
}

TEST_F(DropboxClientTest, ARevokedTokenLeadsToAFreshSignInAndTheCallGoesOn) {
    store.tokens.access = "sl.revoked";
    standIn.files = {{"A.orvexq7", "x"}};
    std::optional<DropboxResult> got;
    client().deleteFile("A.orvexq7", [&got](const DropboxResult& r) { got = r; });
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    EXPECT_TRUE(store.tokens.empty());
    const QUrlQuery query(opened[0]);
    // The redirect address is percent-encoded inside the query and has to be decoded fully before
    // it can be visited.
    QUrl back(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    // The state goes back exactly as the client sent it; a redirect with another state is turned
    // away.
    back.setQuery("code=" + standIn.approve(opened[0]) + "&state=" + query.queryItemValue("state"));
    EXPECT_EQ(visit(back), 200);
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(got->done) << got->message.toStdString();
    EXPECT_TRUE(standIn.files.isEmpty());
    EXPECT_EQ(store.tokens.access, standIn.accessToken);
}

TEST_F(DropboxClientTest, ACallRefusedWithTheOldTokenAfterASignInKeepsTheNewOne) {
    store.tokens.access = "sl.revoked";
    standIn.files = {{"A.orvexq7", "x"}};
    // Both calls go out with the revoked token; the listing's refusal comes back last.
    standIn.waitingPaths = {"/2/files/list_folder"};
    std::optional<DropboxResult> deleted, listed;
    client().deleteFile("A.orvexq7", [&deleted](const DropboxResult& r) { deleted = r; });
    client().listFolder([&listed](const DropboxResult& r) { listed = r; });
    // Waits for both requests as well as the browser. Otherwise the listing might go out after the
    // sign-in with the new token, and the case would not arise.
    ASSERT_TRUE(waitUntil([&] { return !opened.empty() && standIn.requests.size() >= 2; }));
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(standIn.requests[i].header("authorization"), "Bearer sl.revoked");
    const QUrlQuery query(opened[0]);
    QUrl back(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    back.setQuery("code=" + standIn.approve(opened[0]) + "&state=" + query.queryItemValue("state"));
    EXPECT_EQ(visit(back), 200);
    ASSERT_TRUE(waitUntil([&] { return deleted.has_value(); }));
    EXPECT_TRUE(deleted->done) << deleted->message.toStdString();
    const QString fresh = store.tokens.access;
    ASSERT_EQ(fresh, standIn.accessToken);

    // Cleared before the release, so that the repeated listing is answered and not held back in
    // its turn.
    standIn.waitingPaths.clear();
    standIn.releaseWaiting();
    // A second browser address would mean the late refusal had thrown away the new token. Waiting
    // for either outcome ends the test promptly in that case too.
    ASSERT_TRUE(waitUntil([&] { return listed.has_value() || opened.size() > 1; }));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(store.tokens.access, fresh);
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->done) << listed->message.toStdString();
}

TEST_F(DropboxClientTest, NoConnectionReportsNothingAsDone) {
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        // Port 0 lets the system pick a free port. The probe closes at the end of its scope, which
        // leaves a number where nothing should be listening.
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    auto o = options();
    const QUrl nowhere(QString("http://127.0.0.1:%1").arg(closedPort));
    o.hosts = {nowhere, nowhere, nowhere};
    // Filling made beforehand keeps client() from building one with the default options.
    made = std::make_unique<DropboxOauthV2>(o);
    const DropboxResult r = result([&](auto l) { client().upload("A.orvexq7", "x", l); });
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.message, "Dropbox: no connection");
}

TEST_F(DropboxClientTest, APathErrorIsAOneLineMessage) {
    const DropboxResult r = result([&](auto l) { client().deleteFile("missing.orvexq7", l); });
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.message, "Dropbox: path/not_found");
}

TEST_F(DropboxClientTest, ADownloadWhoseAnswerIsCutOffIsNotDone) {
    standIn.files = {{"A.orvexq7", QByteArray(2000, '{')}};
    standIn.cutDownloads = {"A.orvexq7"};
    const DropboxResult r = result([&](auto l) { client().download("A.orvexq7", l); });
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(r.cut);
    EXPECT_EQ(r.message, "Dropbox: the answer was cut short");
    // The part that did arrive is withheld, so a caller cannot mistake it for the whole file.
    EXPECT_TRUE(r.body.isEmpty());
}

TEST_F(DropboxClientTest, ADownloadOfTenThousandBytesIsTakenAndOneMoreIsRefused) {
    // The two sizes sit on either side of the limit, which is inclusive: 10000 bytes pass and
    // 10001 do not.
    standIn.files = {{"full.orvexq7", QByteArray(10000, '{')},
                     {"big.orvexq7", QByteArray(10001, '{')}};
    const DropboxResult full = result([&](auto l) { client().download("full.orvexq7", l); });
    EXPECT_TRUE(full.done) << full.message.toStdString();
    EXPECT_EQ(full.body.size(), 10000);
    const DropboxResult r = result([&](auto l) { client().download("big.orvexq7", l); });
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.message, "Dropbox: big.orvexq7 is larger than 10000 bytes");
}

TEST_F(DropboxClientTest, RevokeForgetsTheTokenEvenWhenTheAnswerIsAnError) {
    store.tokens.access = "sl.unknown";
    const DropboxResult r = result([&](auto l) {
        // The listener l is captured by value because it is a parameter of the enclosing lambda,
        // which may have returned by the time it is needed.
        client().getToken([&, l](const DropboxResult&) { client().revokeToken(l); });
    });
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(store.tokens.empty());
    EXPECT_FALSE(client().hasToken());
}

TEST_F(DropboxClientTest, WithoutAnAppKeyNothingOpensAndTheUserIsTold) {
    // With a stored token getToken() would succeed at once and the missing key would not matter.
    store.tokens = {};
    auto o = options();
    o.appKey.clear();
    made = std::make_unique<DropboxOauthV2>(o);
    const DropboxResult r = result([&](auto l) { client().getToken(l); });
    EXPECT_EQ(r.message, "Dropbox is not set up in this build");
    EXPECT_TRUE(opened.empty());
}

class DropboxSignInTest : public DropboxFixture {
protected:
    // Runs after the base constructor has filled the store, so these tests start signed out.
    DropboxSignInTest() { store.tokens = {}; }

    // The redirect address the browser is sent back to, with the given query.
    QUrl redirect(const QString& query) const {
        // at() throws when no address was opened, which fails the test instead of reading past the
        // end of the vector.
        QUrl url(QUrlQuery(opened.at(0)).queryItemValue("redirect_uri", QUrl::FullyDecoded));
        url.setQuery(query);
        return url;
    }
    QString state() const { return QUrlQuery(opened.at(0)).queryItemValue("state"); }
};

TEST_F(DropboxSignInTest, StoresTheTokensInTheStoreAndNowhereElse) {
    QStringList trace;
    // Debug output is switched on and caught, so that a token written to the trace would show up
    // below.
    setDebugPrint(true);
    setDprintSink([&trace](const QString& line) { trace << line; });
    std::optional<DropboxResult> got;
    client().getToken([&got](const DropboxResult& r) { got = r; });
    ASSERT_EQ(opened.size(), 1u);
    const QUrl back = redirect("code=" + standIn.approve(opened[0]) + "&state=" + state());
    EXPECT_EQ(back.host(), "127.0.0.1");
    EXPECT_EQ(visit(back), 200);
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    // The sink holds a reference to the local trace and must be taken out before that goes.
    setDprintSink({});
    EXPECT_TRUE(got->done) << got->message.toStdString();
    EXPECT_TRUE(got->message.isEmpty());
    EXPECT_TRUE(standIn.problems.isEmpty()) << standIn.problems.join("; ").toStdString();
    EXPECT_EQ(store.tokens.access, standIn.accessToken);
    EXPECT_EQ(store.tokens.refresh, standIn.refreshToken);

    EXPECT_FALSE(trace.join("\n").contains(standIn.accessToken));
    EXPECT_FALSE(trace.join("\n").contains(standIn.refreshToken));
    // Hidden files and subdirectories are included, so a token saved under any file name in the
    // documents folder is found.
    QDirIterator files(documents.documents.path(), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        EXPECT_FALSE(contents.contains(standIn.accessToken.toUtf8()))
            << file.fileName().toStdString();
    }
    // Nothing listens once the sign-in has ended.
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, back.port());
    EXPECT_FALSE(late.waitForConnected(1000));
}

TEST_F(DropboxSignInTest, ARedirectWithAnotherStateIsNotTakenForTheSignIn) {
    bool ran = false;
    client().getToken([&ran](const DropboxResult&) { ran = true; });
    // The code is good and just the state is wrong. The visit gets a 404 and the sign-in stays
    // open for the real redirect.
    EXPECT_EQ(visit(redirect("code=" + standIn.approve(opened[0]) + "&state=forged")), 404);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(client().signingIn());
    client().cancelSignIn();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(client().signingIn());
}

TEST_F(DropboxSignInTest, ATokenAnswerWithAnErrorStatusSignsNothingIn) {
    standIn.tokenStatus = 400;
    std::optional<DropboxResult> got;
    client().getToken([&got](const DropboxResult& r) { got = r; });
    // The redirect itself is in order; the failure comes in the next step, when the code is
    // exchanged for tokens.
    visit(redirect("code=" + standIn.approve(opened[0]) + "&state=" + state()));
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_FALSE(got->done);
    EXPECT_EQ(got->message, "Dropbox: HTTP status 400");
    EXPECT_TRUE(store.tokens.empty());
    EXPECT_FALSE(client().hasToken());
}

TEST_F(DropboxSignInTest, ARefusalInTheBrowserEndsTheSignInWithAMessage) {
    std::optional<DropboxResult> got;
    client().getToken([&got](const DropboxResult& r) { got = r; });
    EXPECT_EQ(
        visit(redirect("error=access_denied&error_description=The+user+said+no&state=" + state())),
        200);
    // The listener has run by the time the visit is answered, so no wait is needed. The plus signs
    // in the description arrive as spaces.
    ASSERT_TRUE(got);
    EXPECT_EQ(got->message, "Dropbox: sign-in not completed: The user said no");
    EXPECT_TRUE(store.tokens.empty());
}

TEST_F(DropboxSignInTest, ASignInThatNeverCompletesTimesOutAndStopsListening) {
    auto o = options();
    o.signInTimeout = std::chrono::milliseconds(20);
    made = std::make_unique<DropboxOauthV2>(o);
    std::optional<DropboxResult> got;
    client().getToken([&got](const DropboxResult& r) { got = r; });
    // Read while the sign-in is still running, to try the same port again after the timeout.
    const quint16 port = client().signInPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->message, "Dropbox: sign-in timed out");
    EXPECT_FALSE(client().signingIn());
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(late.waitForConnected(1000));
}

TEST_F(DropboxSignInTest, WithoutAReachableKeychainTheSignInHoldsForTheSessionAndSaysSo) {
    store.reachable = false;
    std::optional<DropboxResult> got;
    client().getToken([&got](const DropboxResult& r) { got = r; });
    visit(redirect("code=" + standIn.approve(opened[0]) + "&state=" + state()));
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    // Failing to store the tokens does not fail the sign-in. The client keeps the token itself,
    // and the message carries the warning although done is true.
    EXPECT_TRUE(got->done);
    EXPECT_TRUE(got->message.contains("will not be remembered"));
    EXPECT_TRUE(client().hasToken());
    EXPECT_TRUE(store.tokens.empty());
}

TEST_F(DropboxSignInTest, CallsWaitingForOneSignInAllGoOnAfterIt) {
    standIn.files = {{"a.orvexq7", "1"}};
    int done = 0;
    // Adding r.done counts successes, so a listener that ran with a failure would leave the total
    // short of 2.
    client().download("a.orvexq7", [&done](const DropboxResult& r) { done += r.done; });
    client().listFolder([&done](const DropboxResult& r) { done += r.done; });
    // The second call joins the sign-in that the first one started and does not open another
    // address.
    ASSERT_EQ(opened.size(), 1u);
    visit(redirect("code=" + standIn.approve(opened[0]) + "&state=" + state()));
    EXPECT_TRUE(waitUntil([&] { return done == 2; }));
    // One exchange serves both calls; each then goes on with the same token.
    EXPECT_EQ(standIn.tokensIssued, 1);
}

}  // namespace
}  // namespace orvex::test
