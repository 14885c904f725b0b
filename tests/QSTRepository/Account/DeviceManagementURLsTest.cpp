#include "QSTRepository/Account/DeviceManagementURLs.h"

#include "QSTNetwork/LazyURL.h"
#include "QSTNetwork/NetworkClient.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

TEST(DeviceManagementURLs, Paths)
{
    qunsetenv("QUELLSTAY_API_BASE_URL");
    LazyURL::resetAll();
    const std::string base = apiEnvRawValue(ApiEnv::prod);
    EXPECT_EQ(DeviceManagementURLs::interventions(), base + "/intervention");
    EXPECT_EQ(DeviceManagementURLs::configuration(), base + "/trigger-blocker/configs");
    EXPECT_EQ(DeviceManagementURLs::deactivateBlocking(), base + "/trigger-blocker/deactivate/blocking");
    EXPECT_EQ(DeviceManagementURLs::deactivateMonitoring(), base + "/trigger-blocker/deactivate/monitoring");
    EXPECT_EQ(DeviceManagementURLs::defaultTriggerWords(), base + "/trigger-blocker/default/trigger/words");
    EXPECT_EQ(DeviceManagementURLs::defaultTrigger("abc123"), base + "/trigger-blocker/default/trigger/abc123");
    EXPECT_EQ(DeviceManagementURLs::defaultBlocker("adult sites"), base + "/trigger-blocker/default/adult%20sites");
    EXPECT_FALSE(DeviceManagementURLs::defaultTrigger("").has_value());
}

} // namespace
} // namespace qst
