#include "QSTNetwork/EnvFetcher.h"
#include "QSTNetwork/Bundle.h"
#include "QSTNetwork/EnvModel.h"

#include "Async.h"
#include "FakeService.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include <sstream>

namespace qst {
namespace {

class EnvFetcherTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(fake.baseUrl())); }
    void TearDown() override { qunsetenv("QUELLSTAY_API_BASE_URL"); }

    std::string fetch()
    {
        EnvFetcher fetcher(&manager, out);
        return test::await(fetcher.fetchEnvironment());
    }

    test::FakeService fake;
    QNetworkAccessManager manager;
    std::ostringstream out;
};

TEST_F(EnvFetcherTest, AnswersTheDocumentsNameWhateverTheStatus)
{
    fake.respond("GET", "/versions/environment", { 500, R"({"zeta":[1,2],"env":"stage-2","alpha":null})" });
    EXPECT_EQ(fetch(), "stage-2");

    const auto request = fake.lastRequest();
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("x-client-platform"), "ios");
    EXPECT_EQ(request.header("x-client-version"), Bundle::main().versionString());
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_FALSE(request.hasHeader("device-id"));

    const std::string printed = out.str();
    EXPECT_EQ(printed.rfind("Request is:\n" + fake.baseUrl()
                      + "/versions/environment\n[Content-Type: application/json, "
                        "x-client-platform: ios, x-client-version: "
                      + Bundle::main().versionString() + "]\n",
                  0),
        0u)
        << printed;
    // Pretty-printed again with sorted keys.
    EXPECT_NE(printed.find("Response is:\n{\n  \"alpha\": null,\n  \"env\": \"stage-2\",\n  \"zeta\": [\n"),
        std::string::npos)
        << printed;
}

TEST_F(EnvFetcherTest, EveryFailureAnswersNewProd)
{
    struct Case {
        const char* name;
        std::string body;
        bool printsJson;
    };
    const std::string failureText = "❌ Unable to fetch network environment. ";
    for (const Case& c :
        { Case { "not JSON", "<html>oops</html>", false }, Case { "env is a number", R"({"env":3})", true },
            Case { "no env", R"({"name":"x"})", true }, Case { "empty", "", false } }) {
        out.str("");
        fake.respond("GET", "/versions/environment", { 200, c.body });
        EXPECT_EQ(fetch(), "new_prod") << c.name;
        const std::string printed = out.str();
        const auto response = printed.find("Response is:\n");
        ASSERT_NE(response, std::string::npos) << c.name;
        const auto failure = printed.find(failureText);
        ASSERT_NE(failure, std::string::npos) << c.name << ": " << printed;
        if (c.printsJson) {
            EXPECT_GT(failure, response + 13) << c.name << ": " << printed;
        } else {
            EXPECT_EQ(failure, response + 13) << c.name << ": " << printed;
        }
        // The failure line is the last one.
        EXPECT_EQ(printed.find('\n', failure), printed.size() - 1) << c.name << ": " << printed;
    }
}

TEST_F(EnvFetcherTest, ATransportFailureAnswersNewProd)
{
    {
        // A port on which nothing listens any more.
        test::FakeService closed;
        qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(closed.baseUrl()));
    }
    EXPECT_EQ(fetch(), "new_prod");
    EXPECT_NE(out.str().find("❌ Unable to fetch network environment. "), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("Response is:"), std::string::npos) << out.str();
}

TEST(EnvModel, DecodesAndEncodesItsKey)
{
    EXPECT_EQ(decodeJson<EnvModel>(QByteArray(R"({"env":"prod","other":1})")).env, "prod");
    EXPECT_THROW(decodeJson<EnvModel>(QByteArray(R"({"env":null})")), JsonDecodeError);
    EXPECT_EQ(dumpJson(encodeJson(EnvModel { "dev" })), QByteArray(R"({"env":"dev"})"));
}

} // namespace
} // namespace qst
