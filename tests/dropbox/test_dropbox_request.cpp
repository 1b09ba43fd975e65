/*
 * Checks the Dropbox request builders and answer readers by calling them directly and comparing
 * their results with literal values, so the tests themselves open no connection. Outgoing requests
 * are compared field by field, and incoming data is given as a status number and raw bytes. Where
 * one check fits many inputs, a table of cases feeds a single parameterized test, and the name in
 * each case becomes part of the test name through testName. The cases share nothing that changes,
 * except that one test sets process environment variables and removes them again.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "dropbox/dropbox_answer.h"
#include "dropbox/dropbox_hosts.h"
#include "dropbox/dropbox_request.h"
#include "dropbox/dropbox_sign_in.h"
#include "support/test_name.h"

namespace orvex::test {
namespace {

using namespace orvex::dropbox;

// Three different hosts, so a request built on the wrong base shows up as a difference in its URL.
const DropboxHosts kHosts{QUrl("https://web.example"), QUrl("https://api.example"),
                          QUrl("https://content.example")};

// The request is built while the table of cases is made, so the test body compares finished values
// and needs no switch on the kind of call.
struct RequestCase {
    const char* name;
    DropboxRequest request;
    QByteArray method;
    QString url;
    // A list rather than a map: the headers must come in this order as well as with these values.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

class DropboxRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(DropboxRequestTest, IsExactlyWhatDropboxExpects) {
    const RequestCase& c = GetParam();
    EXPECT_EQ(c.request.method, c.method);
    EXPECT_EQ(c.request.url.toString(), c.url);
    EXPECT_EQ(c.request.headers, c.headers);
    EXPECT_EQ(c.request.body, c.body);
}

// Names are passed bare and gain a leading slash in the JSON path, as "A.orvexq7" becomes
// "/A.orvexq7". JSON is compared as text, so key order counts: autorename, mode, mute, path.
// Upload and download use the content host and carry their arguments in the Dropbox-API-Arg
// header, which leaves the upload body free for the file's bytes. The two oauth2/token calls send
// a form without an Authorization header, and its values are percent-encoded: the code "c/d"
// becomes "c%2Fd" while "v~1" stays as it is.
INSTANTIATE_TEST_SUITE_P(
    EachCall, DropboxRequestTest,
    ::testing::Values(
        RequestCase{"upload",
                    uploadRequest(kHosts, "tok", "A-1.orvexq7", "bytes"),
                    "POST",
                    "https://content.example/2/files/upload",
                    {{"Authorization", "Bearer tok"},
                     {"Content-Type", "application/octet-stream"},
                     {"Dropbox-API-Arg",
                      R"({"autorename":true,"mode":"add","mute":false,"path":"/A-1.orvexq7"})"}},
                    "bytes"},
        RequestCase{"delete",
                    deleteRequest(kHosts, "tok", "A.orvexq7"),
                    "POST",
                    "https://api.example/2/files/delete",
                    {{"Authorization", "Bearer tok"}, {"Content-Type", "application/json"}},
                    R"({"path":"/A.orvexq7"})"},
        RequestCase{"list folder",
                    listFolderRequest(kHosts, "tok"),
                    "POST",
                    "https://api.example/2/files/list_folder",
                    {{"Authorization", "Bearer tok"}, {"Content-Type", "application/json"}},
                    R"({"path":""})"},
        RequestCase{"list folder continue",
                    listFolderContinueRequest(kHosts, "tok", "c1"),
                    "POST",
                    "https://api.example/2/files/list_folder/continue",
                    {{"Authorization", "Bearer tok"}, {"Content-Type", "application/json"}},
                    R"({"cursor":"c1"})"},
        RequestCase{
            "download",
            downloadRequest(kHosts, "tok", "A.orvexq7"),
            "GET",
            "https://content.example/2/files/download",
            {{"Authorization", "Bearer tok"}, {"Dropbox-API-Arg", R"({"path":"/A.orvexq7"})"}},
            ""},
        RequestCase{"revoke",
                    revokeRequest(kHosts, "tok"),
                    "POST",
                    "https://api.example/2/auth/token/revoke",
                    {{"Authorization", "Bearer tok"}, {"Content-Type", "application/json"}},
                    "null"},
        RequestCase{"token",
                    tokenRequest(kHosts, "key", "c/d", "v~1", "http://127.0.0.1:5/"),
                    "POST",
                    "https://api.example/oauth2/token",
                    {{"Content-Type", "application/x-www-form-urlencoded"}},
                    "grant_type=authorization_code&code=c%2Fd&client_id=key&code_verifier=v~1&"
                    "redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2F"},
        RequestCase{"refresh",
                    refreshRequest(kHosts, "key", "r1"),
                    "POST",
                    "https://api.example/oauth2/token",
                    {{"Content-Type", "application/x-www-form-urlencoded"}},
                    "grant_type=refresh_token&refresh_token=r1&client_id=key"}),
    [](const auto& info) { return testName(info.param.name); });

TEST(DropboxApiArg, EscapesEveryCharacterOutsideAsciiAsUtf16Units) {
    EXPECT_EQ(apiArg({{"path", QString::fromUtf8("/Prüf 😀\x7f.orvexq7")}}),
              R"({"path":"/Pr\u00fcf \ud83d\ude00\u007f.orvexq7"})");
}

// Query items are looked up by name, so their order in the URL is free.
TEST(DropboxAuthorizeUrl, AsksForACodeWithPkceAndARefreshToken) {
    const QUrl url = authorizeUrl(kHosts, "key", "chal", "http://127.0.0.1:4711/", "st");
    const QUrlQuery query(url);
    EXPECT_EQ(url.toString(QUrl::RemoveQuery), "https://web.example/oauth2/authorize");
    EXPECT_EQ(query.queryItemValue("response_type"), "code");
    EXPECT_EQ(query.queryItemValue("code_challenge"), "chal");
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");
    EXPECT_EQ(query.queryItemValue("token_access_type"), "offline");
    // Full decoding turns an encoded colon or slash back into itself, so the comparison is with
    // the address as it was passed in.
    EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded), "http://127.0.0.1:4711/");
    EXPECT_EQ(query.queryItemValue("state"), "st");
}

// The expected text has "-" where ordinary base64 has "+", and no "=" at the end: the 32 bytes of
// the digest give 43 characters.
TEST(DropboxPkce, ChallengeIsTheBase64UrlSha256OfTheVerifier) {
    // The example pair published with the PKCE standard.
    EXPECT_EQ(DropboxSignIn::challengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(DropboxHosts, PlainHttpOnlyForALoopbackHost) {
    EXPECT_TRUE(isAcceptableBase(QUrl("https://api.dropboxapi.com")));
    EXPECT_TRUE(isAcceptableBase(QUrl("http://127.0.0.1:8080")));
    EXPECT_TRUE(isAcceptableBase(QUrl("http://localhost:8080")));
    EXPECT_TRUE(isAcceptableBase(QUrl("http://[::1]:8080")));
    EXPECT_FALSE(isAcceptableBase(QUrl("http://api.dropboxapi.com")));
    EXPECT_FALSE(isAcceptableBase(QUrl("http://10.0.0.1")));
    EXPECT_FALSE(isAcceptableBase(QUrl("ftp://127.0.0.1")));
}

// The variables must be set before dropboxHosts() is called, and they are removed before the first
// check so that later tests in the same process do not see them.
TEST(DropboxHosts, ComeFromTheEnvironmentAndRefuseAnUnsafeOverride) {
    qputenv("ORVEXQ7_DROPBOX_API_URL", "http://127.0.0.1:9");
    qputenv("ORVEXQ7_DROPBOX_CONTENT_URL", "http://files.example");
    const DropboxHosts hosts = dropboxHosts();
    qunsetenv("ORVEXQ7_DROPBOX_API_URL");
    qunsetenv("ORVEXQ7_DROPBOX_CONTENT_URL");
    EXPECT_EQ(hosts.web.toString(), "https://www.dropbox.com");
    EXPECT_EQ(hosts.api.toString(), "http://127.0.0.1:9");
    // A refused override leaves an invalid URL instead of falling back to the default host, so a
    // wrong setting cannot silently send files elsewhere.
    EXPECT_FALSE(hosts.content.isValid());
    // The invalid base carries through into the finished request, where a caller can detect it.
    EXPECT_FALSE(uploadRequest(hosts, "t", "a", "b").url.isValid());
}

TEST(DropboxAnswer, DecodesAFileWithTheHeaderLineAndOneWithout) {
    const auto withHeader =
        decodeAnswer("Orvex Model Q7 Configuration File\r\n{\"Description\": \"A\"}");
    const auto plain = decodeAnswer("{\"Description\": \"B\"}");
    // Must be an ASSERT, because both results are dereferenced below.
    ASSERT_TRUE(withHeader && plain);
    EXPECT_EQ(withHeader->object().value("Description").toString(), "A");
    EXPECT_EQ(plain->object().value("Description").toString(), "B");
    EXPECT_FALSE(decodeAnswer("not json"));
}

// Both token failures arrive with status 401, so the status alone cannot separate them; the ".tag"
// inside "error" does. The 409 shows that an ordinary failed call is not taken for a token
// problem.
TEST(DropboxAnswer, TellsAnExpiredTokenFromARevokedOne) {
    EXPECT_EQ(classifyAnswer(200, "{}"), AnswerKind::Ok);
    EXPECT_EQ(classifyAnswer(401, R"({"error":{".tag":"expired_access_token"}})"),
              AnswerKind::ExpiredToken);
    EXPECT_EQ(classifyAnswer(401, R"({"error":{".tag":"invalid_access_token"}})"),
              AnswerKind::InvalidToken);
    EXPECT_EQ(classifyAnswer(409, R"({"error_summary":"path/not_found/.."})"), AnswerKind::Failed);
}

// The values sit on both sides of each limit: 199 and 300 fail, 200 and 299 pass. A redirect such
// as 302 counts as a failure even with a well-formed body.
TEST(DropboxAnswer, OnlyATwoHundredStatusIsAGoodAnswer) {
    const std::pair<int, AnswerKind> cases[] = {
        {199, AnswerKind::Failed}, {200, AnswerKind::Ok},     {206, AnswerKind::Ok},
        {299, AnswerKind::Ok},     {300, AnswerKind::Failed}, {302, AnswerKind::Failed},
        {409, AnswerKind::Failed}, {500, AnswerKind::Failed}};
    for (const auto& [status, kind] : cases)
        EXPECT_EQ(classifyAnswer(status, "{}"), kind) << status;
}

// The summary loses its trailing "/...", and the description is preferred to the short "error"
// code. In the raw string, \n is a JSON escape, so the line break appears after parsing and must
// become a space to keep the message on one line. A body that is not JSON leaves just the status
// to report.
TEST(DropboxAnswer, FailureIsOneLineWithDropboxSummary) {
    EXPECT_EQ(failureMessage(409, R"({"error_summary":"path/not_found/..."})"),
              "Dropbox: path/not_found");
    EXPECT_EQ(failureMessage(400, R"({"error":"invalid_grant","error_description":"bad\ncode"})"),
              "Dropbox: bad code");
    EXPECT_EQ(failureMessage(503, "<html>"), "Dropbox: HTTP status 503");
}

TEST(DropboxAnswer, ListedSizesAreWhatAFileCanHave) {
    const auto listed = listedEntries(QJsonDocument::fromJson(R"([
        {".tag": "file", "name": "a", "size": 7251},
        {".tag": "file", "name": "b", "size": 7233333333333333333333333333333333333351},
        {".tag": "file", "name": "c", "size": -4},
        {".tag": "file", "name": "d", "size": "12"},
        {".tag": "folder", "name": "e"}
    ])")
                                          .array());
    // The entries are indexed below, so a wrong count must stop the test here. Unusable entries
    // are kept in their places, not dropped.
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_TRUE(listed[0].isFile);
    EXPECT_EQ(listed[0].size, 7251);
    // Too large to be a file's size: the largest, which nothing fetches.
    EXPECT_TRUE(listed[1].isFile);
    // The listed number does not fit in a qint64. This asks for a result above 4503599627370496,
    // not for one exact value.
    EXPECT_GT(listed[1].size, qint64(1) << 52);
    // A negative size, a size given as text and a folder all end the same way: not a file, size
    // -1. The "file" tag alone is therefore not enough.
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_FALSE(listed[i].isFile) << listed[i].name.toStdString();
        EXPECT_EQ(listed[i].size, -1);
    }
}

struct TokenCase {
    const char* name;
    int status;
    QByteArray body;
    // Empty when the answer must yield no tokens at all.
    std::optional<StoredTokens> tokens;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TokenCase. Failures then show the case's name instead of a dump of its bytes.
void PrintTo(const TokenCase& c, std::ostream* os) {
    *os << c.name;
}

class DropboxTokenAnswer : public ::testing::TestWithParam<TokenCase> {};

TEST_P(DropboxTokenAnswer, GivesTokensThatTravelInAHeaderAsTheyAre) {
    const auto tokens = readTokenAnswer(GetParam().status, GetParam().body);
    // Stops on a mismatch, so that inside the block below the expected tokens are known to be
    // present too.
    ASSERT_EQ(tokens.has_value(), GetParam().tokens.has_value());
    if (tokens) {
        EXPECT_EQ(tokens->access, GetParam().tokens->access);
        EXPECT_EQ(tokens->refresh, GetParam().tokens->refresh);
    }
}

// A refresh may omit the refresh token, which then reads as empty, but an access token is
// required. One bad token rejects the whole answer, even beside a good one. The \r\n in the raw
// string is a JSON escape: the JSON is valid, and the line break, which would end a header line,
// exists only once decoded. The last case uses an ordinary string because it needs the real bytes
// c3 a9.
INSTANTIATE_TEST_SUITE_P(
    Answers, DropboxTokenAnswer,
    ::testing::Values(
        TokenCase{"a sign in", 200, R"({"access_token":"sl.A-1","refresh_token":"r.2"})",
                  StoredTokens{"sl.A-1", "r.2"}},
        TokenCase{"a refresh", 200, R"({"access_token":"sl.B","expires_in":14400})",
                  StoredTokens{"sl.B", ""}},
        TokenCase{"a refusal", 400, R"({"access_token":"sl.A","error":"invalid_grant"})", {}},
        TokenCase{"no access token", 200, R"({"refresh_token":"r"})", {}},
        TokenCase{"a line break in the access token",
                  200,
                  R"({"access_token":"sl.A\r\nX-Other: 1"})",
                  {}},
        TokenCase{"a space in the refresh token",
                  200,
                  R"({"access_token":"sl.A","refresh_token":"r 2"})",
                  {}},
        TokenCase{"a character outside ascii", 200, "{\"access_token\":\"sl.\xc3\xa9\"}", {}}),
    [](const auto& info) { return testName(info.param.name); });

struct RedirectCase {
    const char* name;
    QByteArray request;
    SignInRedirect::Kind kind;
    QString text;  // the code, or the reason
};

void PrintTo(const RedirectCase& c, std::ostream* os) {
    *os << c.name;
}

class DropboxSignInRedirect : public ::testing::TestWithParam<RedirectCase> {};

// "st-1" stands for the state of the sign-in under way, and a request must bring the same value
// back.
TEST_P(DropboxSignInRedirect, ReadsWhatTheBrowserBringsBackForThisSignInOnly) {
    const SignInRedirect read = readSignInRedirect(GetParam().request, "st-1");
    EXPECT_EQ(read.kind, GetParam().kind);
    // Every kind but Code is compared by its reason, so the kinds listed with an empty text must
    // also leave the reason empty.
    EXPECT_EQ(read.kind == SignInRedirect::Kind::Code ? read.code : read.reason, GetParam().text);
}

using Kind = SignInRedirect::Kind;
// In "c%2B1+x" the plus must become a space before %2B is decoded, giving "c+1 x"; the other order
// would lose the real plus. Each rejected request is otherwise well formed, so a single difference
// decides: the state, the path or the method. A head without its closing blank line is Incomplete
// even when the request line is whole, until it grows too long, as 9000 bytes is.
INSTANTIATE_TEST_SUITE_P(
    Requests, DropboxSignInRedirect,
    ::testing::Values(
        RedirectCase{"the code", "GET /?code=c%2B1+x&state=st-1 HTTP/1.1\r\nHost: h\r\n\r\n",
                     Kind::Code, "c+1 x"},
        RedirectCase{"a refusal with its reason",
                     "GET /?error=access_denied&error_description=No+thanks&state=st-1 "
                     "HTTP/1.1\r\n\r\n",
                     Kind::NotCompleted, "No thanks"},
        RedirectCase{"a refusal without a reason",
                     "GET /?error=access_denied&state=st-1 HTTP/1.1\r\n\r\n", Kind::NotCompleted,
                     "access_denied"},
        RedirectCase{"another sign in", "GET /?code=c&state=st-2 HTTP/1.1\r\n\r\n", Kind::NotOurs,
                     ""},
        RedirectCase{"another path", "GET /favicon.ico?code=c&state=st-1 HTTP/1.1\r\n\r\n",
                     Kind::NotOurs, ""},
        RedirectCase{"not a get", "POST /?code=c&state=st-1 HTTP/1.1\r\n\r\n", Kind::NotAGet, ""},
        RedirectCase{"a head still arriving",
                     "GET /?code=c&state=st-1 HTTP/1.1\r\nHost:", Kind::Incomplete, ""},
        RedirectCase{"a head that never ends", QByteArray(9000, 'a'), Kind::TooLarge, ""}),
    [](const auto& info) { return testName(info.param.name); });

}  // namespace
}  // namespace orvex::test
