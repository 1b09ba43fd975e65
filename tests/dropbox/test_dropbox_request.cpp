#include <gtest/gtest.h>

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

const DropboxHosts kHosts{QUrl("https://web.example"), QUrl("https://api.example"),
                          QUrl("https://content.example")};

struct RequestCase {
    const char* name;
    DropboxRequest request;
    QByteArray method;
    QString url;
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

TEST(DropboxAuthorizeUrl, AsksForACodeWithPkceAndARefreshToken) {
    const QUrl url = authorizeUrl(kHosts, "key", "chal", "http://127.0.0.1:4711/", "st");
    const QUrlQuery query(url);
    EXPECT_EQ(url.toString(QUrl::RemoveQuery), "https://web.example/oauth2/authorize");
    EXPECT_EQ(query.queryItemValue("response_type"), "code");
    EXPECT_EQ(query.queryItemValue("code_challenge"), "chal");
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");
    EXPECT_EQ(query.queryItemValue("token_access_type"), "offline");
    EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded), "http://127.0.0.1:4711/");
    EXPECT_EQ(query.queryItemValue("state"), "st");
}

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

TEST(DropboxHosts, ComeFromTheEnvironmentAndRefuseAnUnsafeOverride) {
    qputenv("ORVEXQ7_DROPBOX_API_URL", "http://127.0.0.1:9");
    qputenv("ORVEXQ7_DROPBOX_CONTENT_URL", "http://files.example");
    const DropboxHosts hosts = dropboxHosts();
    qunsetenv("ORVEXQ7_DROPBOX_API_URL");
    qunsetenv("ORVEXQ7_DROPBOX_CONTENT_URL");
    EXPECT_EQ(hosts.web.toString(), "https://www.dropbox.com");
    EXPECT_EQ(hosts.api.toString(), "http://127.0.0.1:9");
    EXPECT_FALSE(hosts.content.isValid());
    EXPECT_FALSE(uploadRequest(hosts, "t", "a", "b").url.isValid());
}

TEST(DropboxAnswer, DecodesAFileWithTheHeaderLineAndOneWithout) {
    const auto withHeader =
        decodeAnswer("Orvex Model Q7 Configuration File\r\n{\"Description\": \"A\"}");
    const auto plain = decodeAnswer("{\"Description\": \"B\"}");
    ASSERT_TRUE(withHeader && plain);
    EXPECT_EQ(withHeader->object().value("Description").toString(), "A");
    EXPECT_EQ(plain->object().value("Description").toString(), "B");
    EXPECT_FALSE(decodeAnswer("not json"));
}

TEST(DropboxAnswer, TellsAnExpiredTokenFromARevokedOne) {
    EXPECT_EQ(classifyAnswer(200, "{}"), AnswerKind::Ok);
    EXPECT_EQ(classifyAnswer(401, R"({"error":{".tag":"expired_access_token"}})"),
              AnswerKind::ExpiredToken);
    EXPECT_EQ(classifyAnswer(401, R"({"error":{".tag":"invalid_access_token"}})"),
              AnswerKind::InvalidToken);
    EXPECT_EQ(classifyAnswer(409, R"({"error_summary":"path/not_found/.."})"), AnswerKind::Failed);
}

TEST(DropboxAnswer, OnlyATwoHundredStatusIsAGoodAnswer) {
    const std::pair<int, AnswerKind> cases[] = {
        {199, AnswerKind::Failed}, {200, AnswerKind::Ok},     {206, AnswerKind::Ok},
        {299, AnswerKind::Ok},     {300, AnswerKind::Failed}, {302, AnswerKind::Failed},
        {409, AnswerKind::Failed}, {500, AnswerKind::Failed}};
    for (const auto& [status, kind] : cases)
        EXPECT_EQ(classifyAnswer(status, "{}"), kind) << status;
}

TEST(DropboxAnswer, FailureIsOneLineWithDropboxSummary) {
    EXPECT_EQ(failureMessage(409, R"({"error_summary":"path/not_found/..."})"),
              "Dropbox: path/not_found");
    EXPECT_EQ(failureMessage(400, R"({"error":"invalid_grant","error_description":"bad\ncode"})"),
              "Dropbox: bad code");
    EXPECT_EQ(failureMessage(503, "<html>"), "Dropbox: HTTP status 503");
}

}  // namespace
}  // namespace orvex::test
