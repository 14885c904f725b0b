#include "QSTNetwork/ApiEnv.h"
#include "QSTNetwork/Bundle.h"
#include "QSTNetwork/EndpointUrl.h"
#include "QSTNetwork/NetworkClient.h"

#include <gtest/gtest.h>
#include <QVariantMap>

namespace qst {
namespace {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        if (value) {
            qputenv(name, value);
        } else {
            qunsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

TEST(ApiEnv, RawValuesLabelsAndCaseNames)
{
    for (const auto env : { ApiEnv::prod, ApiEnv::dev, ApiEnv::stage }) {
        const auto raw = apiEnvRawValue(env);
        EXPECT_EQ(raw.rfind("https://", 0), 0u) << raw;
        EXPECT_NE(raw.back(), '/');
        EXPECT_EQ(apiEnvFromRawValue(raw), env);
        EXPECT_FALSE(apiEnvFromRawValue(raw + "/").has_value());
        EXPECT_TRUE(endpointUrl(raw + "/v1/devices/list/own").isValid());
    }
    EXPECT_FALSE(apiEnvFromRawValue("HTTPS://api.quellstay.com").has_value());
    EXPECT_EQ(apiEnvDisplayName(ApiEnv::prod), "Prod");
    EXPECT_EQ(apiEnvDisplayName(ApiEnv::dev), "Dev");
    EXPECT_EQ(apiEnvDisplayName(ApiEnv::stage), "Stage");
    EXPECT_EQ(apiEnvCaseName(ApiEnv::stage), "stage");
    EXPECT_EQ(NetworkClient::apiEnv(), ApiEnv::prod);
}

TEST(ApiEnv, BaseUrlVariableReplacesEveryEnvironment)
{
    {
        ScopedEnv env("QUELLSTAY_API_BASE_URL", "http://127.0.0.1:8123/");
        EXPECT_EQ(apiEnvBaseUrl(ApiEnv::prod), "http://127.0.0.1:8123");
        EXPECT_EQ(apiEnvBaseUrl(ApiEnv::stage), "http://127.0.0.1:8123");
    }
    {
        ScopedEnv env("QUELLSTAY_API_BASE_URL", "javascript:alert(1)");
        EXPECT_EQ(apiEnvBaseUrl(ApiEnv::dev), apiEnvRawValue(ApiEnv::dev));
    }
    ScopedEnv env("QUELLSTAY_API_BASE_URL", nullptr);
    EXPECT_EQ(apiEnvBaseUrl(ApiEnv::prod), apiEnvRawValue(ApiEnv::prod));
}

// The application's client waits 60 s for an answer; the variable gives it a shorter deadline (a
// test's), never a longer one, and a value that is not a whole number of milliseconds is left
// aside.
TEST(ApiEnv, TheDeadlineVariableOnlyShortensTheClientsDeadline)
{
    using std::chrono::milliseconds;
    const char* name = NetworkClient::kAnswerDeadlineVariable.data();
    {
        ScopedEnv env(name, nullptr);
        EXPECT_EQ(NetworkClient::configuredAnswerDeadline(), milliseconds(60'000));
    }
    struct Case {
        const char* value;
        milliseconds deadline;
    };
    for (const Case& item : { Case { "1500", milliseconds(1500) }, Case { " 8000 ", milliseconds(8000) },
             Case { "1", milliseconds(1) }, Case { "60000", milliseconds(60'000) },
             Case { "60001", milliseconds(60'000) }, Case { "0", milliseconds(60'000) },
             Case { "-5", milliseconds(60'000) }, Case { "1.5", milliseconds(60'000) },
             Case { "8s", milliseconds(60'000) }, Case { "", milliseconds(60'000) } }) {
        SCOPED_TRACE(item.value);
        ScopedEnv env(name, item.value);
        EXPECT_EQ(NetworkClient::configuredAnswerDeadline(), item.deadline);
    }
}

TEST(Bundle, VersionTexts)
{
    struct Case {
        QVariantMap info;
        std::string versionString;
        std::string versionLabel;
    };
    const Case cases[] = {
        { { { "CFBundleShortVersionString", "2.3" }, { "CFBundleVersion", "41" } }, "2.3 (41)", "Version 2.3" },
        { {}, "0.0.0 (0)", "Version 0.0.0" },
        { { { "CFBundleVersion", "7" } }, "0.0.0 (7)", "Version 0.0.0" },
        { { { "CFBundleShortVersionString", 2.3 }, { "CFBundleVersion", "41" } }, "0.0.0 (41)", "Version 0.0.0" },
        { { { "CFBundleShortVersionString", "1.0" }, { "CFBundleVersion", 41 } }, "1.0 (0)", "Version 1.0" },
    };
    for (const auto& c : cases) {
        const Bundle bundle(c.info);
        EXPECT_EQ(bundle.versionString(), c.versionString);
        EXPECT_EQ(bundle.versionLabel(), c.versionLabel);
    }
    // The application's own bundle carries the project version.
    EXPECT_EQ(Bundle::main().shortVersion(), std::string(QUELLSTAY_TEST_PROJECT_VERSION));
}

TEST(EndpointUrl, PathSegmentsCannotChangeTheEndpoint)
{
    EXPECT_EQ(pathSegment("64b7f0c2e4a1"), "64b7f0c2e4a1");
    EXPECT_EQ(pathSegment("a/b"), "a%2Fb");
    EXPECT_EQ(pathSegment("../admin"), "..%2Fadmin");
    EXPECT_EQ(pathSegment("x?y#z"), "x%3Fy%23z");
    EXPECT_EQ(pathSegment("me@example.com"), "me%40example.com");
    EXPECT_EQ(pathSegment("ü"), "%C3%BC");
    EXPECT_FALSE(pathSegment("").has_value());
    EXPECT_FALSE(pathSegment("..").has_value());
    EXPECT_FALSE(pathSegment(".").has_value());

    EXPECT_TRUE(endpointUrl("https://api.quellstay.com/user/info").isValid());
    EXPECT_TRUE(endpointUrl("not a url").isEmpty());
    EXPECT_TRUE(endpointUrl("/user/info").isEmpty());
    EXPECT_TRUE(endpointUrl("").isEmpty());
}

} // namespace
} // namespace qst
