#include "QSTRepository/Account/DevicesRepository.h"
#include "QSTShared/SharedStrings.h"

#include "AccountTestSupport.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

SafeWallApprovalRequest repositoryApproval()
{
    return SafeWallApprovalRequest("old laptop", Recipient { "e", "n", "", "p" }, "not sent");
}

class DevicesRepositoryTest : public test::AccountClientTest {
protected:
    void SetUp() override
    {
        AccountClientTest::SetUp();
        fake.respondToOthers({ 200, "" });
        Json devices = Json::array({ test::deviceJson(), test::deviceJson() });
        devices[1]["deviceId"] = "dev-2";
        fake.respond("GET", "/v1/devices/list/own", { 200, devices.dump() });
    }

    DevicesRepository repository { network };
};

TEST_F(DevicesRepositoryTest, ForwardsEachOperationToItsClient)
{
    using R = DevicesRepository;
    const std::vector<Call<R>> calls {
        { "fetchOwnDevices", [](R& r) -> QCoro::Task<void> { co_await r.fetchOwnDevices(); }, "GET",
            "/v1/devices/list/own", true, false, std::nullopt },
        { "setDeviceInactive", [](R& r) -> QCoro::Task<void> { co_await r.setDeviceInactive("dev-1"); }, "PUT",
            "/v1/devices/dev-1/inactive", true, false, std::nullopt },
        { "deleteDevice", [](R& r) -> QCoro::Task<void> { co_await r.deleteDevice("dev-1", std::nullopt); }, "DELETE",
            "/v1/devices/dev-1", true, false, std::nullopt },
        { "deleteDevice approved",
            [](R& r) -> QCoro::Task<void> { co_await r.deleteDevice("a/b", repositoryApproval()); }, "DELETE",
            "/v1/devices/a%2Fb", true, false,
            R"({"reason":"old laptop","recipient":{"email":"e","fullName":"n","phone":"","id":"p"},)"
            R"("confirmationText":")"
                + std::string(SharedStrings::solemnAffirmation) + "\"}" },
    };
    expectRequests(repository, calls);
    expectServiceErrors(repository, calls);
    expectBadURLWithoutRequest(repository,
        std::vector<Call<R>> { { "empty id", [](R& r) -> QCoro::Task<void> { co_await r.setDeviceInactive(""); }, "PUT",
            "", true, false, std::nullopt } });
}

TEST_F(DevicesRepositoryTest, TheListComesBackInTheServicesOrder)
{
    const auto devices = test::await(repository.fetchOwnDevices());
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].deviceID, "dev-1");
    EXPECT_EQ(devices[1].deviceID, "dev-2");

    fake.respond("GET", "/v1/devices/list/own", { 200, test::deviceJson().dump() });
    EXPECT_THROW(test::await(repository.fetchOwnDevices()), JsonDecodeError);
}

} // namespace
} // namespace qst
