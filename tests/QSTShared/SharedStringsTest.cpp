#include "QSTShared/SharedStrings.h"

#include <gtest/gtest.h>

#include <QString>

namespace qst {
namespace {

TEST(SharedStrings, TheAffirmationIsSentExactly)
{
    const auto text = SharedStrings::solemnAffirmation;
    EXPECT_EQ(text.size(), 123u);
    EXPECT_NE(text.find("this actionresponsibly and"), std::string_view::npos);
    EXPECT_NE(text.find("my boundaries,valuing my"), std::string_view::npos);
    EXPECT_TRUE(text.starts_with("I solemnly affirm that"));
    EXPECT_TRUE(text.ends_with("holistic well being."));
}

TEST(SharedStrings, Links)
{
    for (const auto link : { SharedStrings::termsURL, SharedStrings::privacyURL, SharedStrings::ourMissionURL,
             SharedStrings::faqURL, SharedStrings::deleteAccountURL, SharedStrings::webAppLoginURL,
             SharedStrings::webAppURL, SharedStrings::websiteURL }) {
        EXPECT_TRUE(link.starts_with("https://")) << link;
    }
    EXPECT_TRUE(SharedStrings::termsURL.ends_with("/terms"));
    EXPECT_TRUE(SharedStrings::faqURL.ends_with("/#FAQ"));
    EXPECT_TRUE(SharedStrings::webAppLoginURL.ends_with("/login"));
    EXPECT_FALSE(SharedStrings::webAppURL.ends_with("/"));
    EXPECT_TRUE(SharedStrings::websiteURL.ends_with("/"));
    EXPECT_EQ(SharedStrings::appFolderName, "Quellstay");
    EXPECT_NE(SharedStrings::supportEmail.find('@'), std::string_view::npos);
}

TEST(SharedStrings, RuleTriggeredMessagesHaveTheirShape)
{
    const auto& messages = SharedStrings::ruleTriggeredMessages;
    EXPECT_EQ(messages.front(), "Quellstay detected activity outside your rules — stay encouraged.");
    EXPECT_EQ(messages[6], "A rule was triggered — Quellstay says don’t lose heart.");
    EXPECT_EQ(messages.back(), "Rule alert — Quellstay says every effort matters.");
    for (const auto message : messages) {
        const QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
        EXPECT_GE(text.size(), 46) << message;
        EXPECT_LE(text.size(), 74) << message;
        EXPECT_TRUE(text.contains(QStringLiteral("Quellstay"))) << message;
        EXPECT_EQ(text.count(QStringLiteral(" — ")), 1) << message;
        EXPECT_TRUE(text.endsWith(QLatin1Char('.'))) << message;
        EXPECT_FALSE(text.contains(QLatin1Char('\''))) << message;
    }
}

} // namespace
} // namespace qst
