// The partners list: which partner is primary and who is listed under "Others", by what the Safe
// Wall store holds.

#include "YouTabTestSupport.h"

#include "Quellstay/You/PartnersListViewModel.h"

#include "Contrast.h"

#include <gtest/gtest.h>

namespace qst {
namespace {

AccountabilityPartnerNotification partner(const std::string& id, const std::string& name)
{
    AccountabilityPartnerNotification entry;
    entry.partner.id = id;
    entry.partner.fullName = name;
    return entry;
}

class PartnersListTest : public test::YouTabTest {
protected:
    std::vector<QUrl> websites;
    PartnersListViewModel list { safeWallStore, PartnersListStrings::youTab(), [this](const QUrl& url) {
                                    websites.push_back(url);
                                    return true;
                                } };

    std::vector<std::string> others() const
    {
        std::vector<std::string> names;
        const PartnersListModel& rows = list.otherRows();
        for (int row = 0; row < rows.rowCount(); ++row) {
            names.push_back(rows.data(rows.index(row, 0), PartnersListModel::FullNameRole).toString().toStdString());
        }
        return names;
    }
};

TEST_F(PartnersListTest, ThePrimaryPartnerIsShownOnceAndEveryoneElseUnderOthers)
{
    struct Case {
        const char* name;
        std::optional<SafeWallConfig> config;
        const char* primary; // empty: no primary section
        std::vector<std::string> others;
    };
    const std::vector<Case> cases {
        { "the configuration names a known partner",
            SafeWallConfig("sw-1", SafeWallConfig::UnlockRule::partnerApprove, std::nullopt, "p-2"), "Bo Stone",
            { "Ann Lee", "" } },
        { "it names a partner who is not listed",
            SafeWallConfig("sw-1", SafeWallConfig::UnlockRule::partnerApprove, std::nullopt, "p-9"), "",
            { "Ann Lee", "Bo Stone", "" } },
        { "it names no partner", SafeWallConfig("sw-1", SafeWallConfig::UnlockRule::timePassed, 60, std::nullopt), "",
            { "Ann Lee", "Bo Stone", "" } },
        { "no configuration", std::nullopt, "", { "Ann Lee", "Bo Stone", "" } },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        safeWallStore.setApList({ partner("p-1", "Ann Lee"), partner("p-2", "Bo Stone"), partner("p-3", "") });
        safeWallStore.setSafeWallConfig(each.config);
        EXPECT_EQ(list.hasPrimaryPartner(), std::string(each.primary) != "");
        EXPECT_EQ(list.primaryPartnerName().toStdString(), each.primary);
        EXPECT_EQ(others(), each.others);
    }
    // A partner whose name has no words gets a badge without initials.
    const PartnersListModel& rows = list.otherRows();
    EXPECT_EQ(rows.data(rows.index(rows.rowCount() - 1, 0), PartnersListModel::InitialsRole).toString(), QString());
    EXPECT_EQ(rows.data(rows.index(0, 0), PartnersListModel::InitialsRole).toString(), QStringLiteral("AL"));

    list.openWebsite();
    EXPECT_EQ(websites, std::vector<QUrl> { QUrl(QStringLiteral("https://quellstay.com/")) });
}

TEST(PartnersListInitials, ReadOnTheirBadgeInTheInverseColourOrElseInThePalettesInk)
{
    struct Case {
        const char* colorName;
        bool keepsTheInverse;
    };
    for (const Case& example : { Case { "green", false }, Case { "#808080", false }, Case { "#FFFFFF", true },
             Case { "#1A1A1A", true }, Case { "#FF3B30", false }, Case { "#007AFF", false } }) {
        SCOPED_TRACE(example.colorName);
        const QColor badge = PartnersListModel::badgeColor(example.colorName);
        const QColor initials = PartnersListModel::initialsColor(badge);
        EXPECT_GE(test::contrast(initials, badge), PartnersListModel::kInitialsContrast);
        const QColor inverse(255 - badge.red(), 255 - badge.green(), 255 - badge.blue());
        EXPECT_EQ(initials == inverse, example.keepsTheInverse) << initials.name().toStdString();
    }
}

} // namespace
} // namespace qst
