#include "QSTNetwork/LazyURL.h"
#include "QSTNetwork/EndpointUrl.h"
#include "QSTNetwork/NetworkClient.h"
#include "QSTNetwork/URLError.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

class LazyURLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv("QUELLSTAY_API_BASE_URL");
        LazyURL::resetAll();
    }
    void TearDown() override
    {
        NetworkClient::setApiEnv(ApiEnv::prod);
        LazyURL::resetAll();
    }
};

TEST_F(LazyURLTest, AnEntryKeepsTheEnvironmentOfItsFirstRead)
{
    const LazyURL early("/a");
    const LazyURL late("/b");
    NetworkClient::setApiEnv(ApiEnv::dev);
    EXPECT_EQ(early.text(), apiEnvRawValue(ApiEnv::dev) + "/a");
    NetworkClient::setApiEnv(ApiEnv::prod);
    EXPECT_EQ(early.text(), apiEnvRawValue(ApiEnv::dev) + "/a");
    EXPECT_EQ(late.text(), apiEnvRawValue(ApiEnv::prod) + "/b");

    LazyURL::resetAll();
    EXPECT_EQ(early.text(), apiEnvRawValue(ApiEnv::prod) + "/a");
}

TEST_F(LazyURLTest, ParametrisedEndpointsEncodeTheirSegments)
{
    const std::string base = apiEnvRawValue(ApiEnv::prod);
    EXPECT_EQ(endpointWithSegments("/v1/devices/", { "64f0a1" }), base + "/v1/devices/64f0a1");
    EXPECT_EQ(endpointWithSegments("/trigger-blocker/custom", { "apps", "a/b" }),
        base + "/trigger-blocker/custom/apps/a%2Fb");
    EXPECT_FALSE(endpointWithSegments("/v1/devices/", { "" }).has_value());
    EXPECT_THROW(requireEndpointUrl("::not a url"), URLError);
    EXPECT_EQ(requireEndpointUrl(base + "/x").path(), "/x");
}

} // namespace
} // namespace qst
