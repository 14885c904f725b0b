#include "QSTRepository/Account/AccountabilityPartner.h"
#include "QSTRepository/Account/AccountabilityPartnerNotification.h"
#include "QSTRepository/Account/PhoneNumberValidationModel.h"

#include "AccountTestSupport.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

using test::parsed;

TEST(AccountabilityPartner, PhoneIsOptionalButStrict)
{
    const auto plain = decodeJson<AccountabilityPartner>(parsed(R"({"_id":"p","email":"e","fullName":"Jane Doe"})"));
    EXPECT_FALSE(plain.phoneModel.has_value());
    EXPECT_EQ(plain.color, "green");
    EXPECT_FALSE(
        decodeJson<AccountabilityPartner>(parsed(R"({"_id":"p","email":"e","fullName":"n","phoneModel":null})"))
            .phoneModel.has_value());

    const auto withPhone = decodeJson<AccountabilityPartner>(
        parsed(R"({"_id":"p","email":"e","fullName":"n","phoneModel":{"number":"+1 555","isValid":true}})"));
    ASSERT_TRUE(withPhone.phoneModel.has_value());
    EXPECT_EQ(withPhone.phoneModel->number, "+1 555");
    EXPECT_FALSE(withPhone.phoneModel->invalidationCodeOrReason.has_value());
    EXPECT_TRUE(withPhone.phoneModel->isValid);
    // Written without a colour.
    EXPECT_EQ(test::encoded(withPhone),
        R"({"_id":"p","email":"e","fullName":"n","phoneModel":{"number":"+1 555","isValid":true}})");

    EXPECT_EQ(test::decodeError<AccountabilityPartner>(
                  parsed(R"({"_id":"p","email":"e","fullName":"n","phoneModel":{"number":"1"}})"))
                  ->path(),
        "phoneModel.isValid");
    EXPECT_EQ(test::decodeError<AccountabilityPartner>(parsed(R"({"_id":"p","fullName":"n"})"))->path(), "email");

    // One bad partner fails the whole list.
    const auto error = test::decodeError<std::vector<AccountabilityPartner>>(
        parsed(R"([{"_id":"a","email":"e","fullName":"n"},{"_id":"b","email":"e","fullName":"n","phoneModel":{}}])"));
    EXPECT_EQ(error->path(), "[1].phoneModel.isValid");
}

TEST(AccountabilityPartner, Initials)
{
    const std::vector<std::pair<std::string, std::string>> table {
        { "Jane Doe", "JD" },
        { "Jane", "J" },
        { "  Jane   Mary Doe ", "JD" },
        { "", "" },
        { "   ", "" },
        { "Émile Zola", "ÉZ" },
        { "\xF0\x9D\x90\x80lpha Beta",
            "\xF0\x9D\x90\x80"
            "B" },
    };
    for (const auto& [name, initials] : table) {
        AccountabilityPartner partner;
        partner.fullName = name;
        EXPECT_EQ(partner.initials(), initials) << name;
    }
}

TEST(AccountabilityPartnerNotification, EqualByPartnerIdAndSettingsOptional)
{
    const auto first = decodeJson<AccountabilityPartnerNotification>(parsed(
        R"({"user":"u1","partner":{"_id":"p","email":"e","fullName":"n"},"notificationsSetings":{"email":"on"}})"));
    const auto second = decodeJson<AccountabilityPartnerNotification>(
        parsed(R"({"user":"u2","partner":{"_id":"p","email":"x","fullName":"y"},"notificationsSetings":{}})"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.notificationsSetings->email, "on");
    EXPECT_FALSE(first.notificationsSetings->sms.has_value());
    EXPECT_FALSE(second.notificationsSetings->email.has_value());
    EXPECT_FALSE(second.notificationsSetings->sms.has_value());

    auto other = second;
    other.partner.id = "q";
    EXPECT_FALSE(first == other);

    EXPECT_EQ(test::decodeError<AccountabilityPartnerNotification>(
                  parsed(R"({"user":"u","partner":{"_id":"p","email":"e","fullName":"n"},"notificationsSetings":1})"))
                  ->path(),
        "notificationsSetings");
}

TEST(PhoneNumberValidationModel, ErrorsListIsRequired)
{
    const auto answer
        = decodeJson<PhoneNumberValidationModel>(parsed(R"({"valid":false,"validationErrors":["too short"]})"));
    EXPECT_FALSE(answer.valid);
    EXPECT_EQ(answer.validationErrors, std::vector<std::string> { "too short" });
    EXPECT_EQ(test::decodeError<PhoneNumberValidationModel>(parsed(R"({"valid":true})"))->path(), "validationErrors");
}

} // namespace
} // namespace qst
