#include "QSTShared/SecretRedactor.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

TEST(SecretRedactor, MasksCredentialsAndLeavesOrdinaryText)
{
    struct Case {
        const char* text;
        const char* masked;
    };
    for (const Case& c : {
             Case { "Authorization: Bearer abc.DEF-123_~+/=", "Authorization: Bearer <redacted>" },
             Case { "header bearer   xyz, next", "header bearer   <redacted>, next" },
             Case { R"({"Authorization":"Basic dXNlcjpwYXNz"})", R"({"Authorization":"Basic <redacted>"})" },
             Case { "id eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig-_x end", "id <redacted> end" },
             Case { R"({"accessToken": "a\"b", "name":"x"})", R"({"accessToken": "<redacted>", "name":"x"})" },
             Case { "url?token=abc&page=2", "url?token=<redacted>&page=2" },
             Case { "password: hunter2 then", "password: <redacted> then" },
             Case { "client_secret='s3'", "client_secret='<redacted>'" },
             Case { "📱 Device id: 0c6a3f2e-8f7b", "📱 Device id: <redacted>" },
             Case { R"({"deviceId":"0c6a3f2e-8f7b","name":"x"})", R"({"deviceId":"<redacted>","name":"x"})" },
             Case { "device-id: 0c6a3f2e-8f7b\nAccept: */*", "device-id: <redacted>\nAccept: */*" },
             Case { "device_id=0c6a3f2e&page=2", "device_id=<redacted>&page=2" },
             // Not credentials.
             Case { "Token expired for user", "Token expired for user" },
             Case { "3 tokens left", "3 tokens left" },
             Case { R"({"refreshToken":null,"tokenType":"x","hasPassword":true})",
                 R"({"refreshToken":null,"tokenType":"x","hasPassword":true})" },
             Case { "Bearer", "Bearer" },
             Case { "Secret Service unavailable: locked", "Secret Service unavailable: locked" },
             Case { "📱 Device id doesn't exist, generate new one", "📱 Device id doesn't exist, generate new one" },
             Case { "3 device ids", "3 device ids" },
         }) {
        EXPECT_EQ(SecretRedactor::redacted(c.text), c.masked) << c.text;
    }
}

TEST(SecretRedactor, MasksKnownSecretsWhereverTheyStandAndOnlyOnce)
{
    std::string text = "sent abc123 and abc123";
    EXPECT_TRUE(SecretRedactor::redact(text, { "abc123", "" }));
    EXPECT_EQ(text, "sent <redacted> and <redacted>");
    EXPECT_FALSE(SecretRedactor::redact(text, { "abc123" }));
}

TEST(SecretRedactor, ARegisteredSecretIsMaskedWhateverSurroundsIt)
{
    const std::string token = "q7Zt0kLm9PwX2vB4";
    const std::vector<std::string> forms {
        "Authorization: Bearer\n" + token,
        R"({\"accessToken\":\")" + token + R"(\"})",
        "accessTokenValue=" + token,
        "api_key: " + token,
        "Cookie: session=" + token,
        "x-auth: " + token,
        "the token " + token + " was refused",
        token + token,
    };
    // The patterns alone let every one of these through.
    for (const std::string& form : forms) {
        EXPECT_NE(SecretRedactor::redacted(form).find(token), std::string::npos) << form;
    }

    SecretRedactor::registerSecret(token);
    for (const std::string& form : forms) {
        const std::string masked = SecretRedactor::redacted(form);
        EXPECT_EQ(masked.find(token), std::string::npos) << form;
        EXPECT_NE(masked.find(SecretRedactor::kMask), std::string::npos) << form;
    }
    EXPECT_EQ(SecretRedactor::redacted("the token " + token + " was refused"), "the token <redacted> was refused");

    // Registrations are counted; once forgotten as often, the secret is plain text again.
    SecretRedactor::registerSecret(token);
    SecretRedactor::forgetSecret(token);
    EXPECT_EQ(SecretRedactor::redacted(token), "<redacted>");
    SecretRedactor::forgetSecret(token);
    EXPECT_EQ(SecretRedactor::redacted(token), token);

    // A secret that holds another is masked whole; a short text is never registered.
    SecretRedactor::registerSecret("abcdefgh");
    SecretRedactor::registerSecret("abcdefgh-ijklmnop");
    SecretRedactor::registerSecret("abc");
    EXPECT_EQ(SecretRedactor::redacted("abcdefgh-ijklmnop abcdefgh abc"), "<redacted> <redacted> abc");
    SecretRedactor::forgetSecret("abcdefgh");
    SecretRedactor::forgetSecret("abcdefgh-ijklmnop");
    SecretRedactor::forgetSecret("abc");
}

} // namespace
} // namespace qst
