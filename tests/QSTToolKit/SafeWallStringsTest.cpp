#include "QSTToolKit/SafeWallStrings.h"

#include <QMetaProperty>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qst {
namespace {

struct Expected {
    const char* name;
    QString SafeWallStrings::*field;
    const char16_t* text;
};

// The default texts, written out here independently of the record.
const std::vector<Expected>& expectedDefaults()
{
    static const std::vector<Expected> table {
        { "title", &SafeWallStrings::title, u"Safe Wall" },
        { "blockerConfigureSafeWallHeading", &SafeWallStrings::blockerConfigureSafeWallHeading,
            u"Locking the blocker makes it harder to disable impulsively. An accountability check is needed to make "
            u"changes." },
        { "configureSafeWallHeading", &SafeWallStrings::configureSafeWallHeading,
            u"Locking the Control Hub makes it harder to disable impulsively. An accountability check is needed to "
            u"make changes." },
        { "onboardingSafeWallHeading", &SafeWallStrings::onboardingSafeWallHeading,
            u"Safe Wall makes it harder to disable impulsively. An accountability check is needed to make changes." },
        { "requestApprovalTitle", &SafeWallStrings::requestApprovalTitle, u"Partner approval required" },
        { "requestApprovalMessageSubTitle", &SafeWallStrings::requestApprovalMessageSubTitle,
            u"We will reach out to your accountability partner to get an approval for your request." },
        { "requestApprovalSubTitle", &SafeWallStrings::requestApprovalSubTitle,
            u"To complete this change you\u2019ll need to pass your Safe Wall by getting an approval from your "
            u"partner. \n\nChoose the partner you would like to send the request to." },
        { "nextButtonTitle", &SafeWallStrings::nextButtonTitle, u"Next" },
        { "retryButtonTitle", &SafeWallStrings::retryButtonTitle, u"Retry" },
        { "okayButtonTitle", &SafeWallStrings::okayButtonTitle, u"Okay" },
        { "continueButtonTitle", &SafeWallStrings::continueButtonTitle, u"Continue" },
        { "confirmButtonTitle", &SafeWallStrings::confirmButtonTitle, u"Confirm" },
        { "requestReasonDescription", &SafeWallStrings::requestReasonDescription,
            u"Explain the reason of your request as we need approval from your partner via mail for this decision." },
        { "messagePlaceholder", &SafeWallStrings::messagePlaceholder, u"Write the reason for your request" },
        { "sentApprovalRequestTitle", &SafeWallStrings::sentApprovalRequestTitle, u"Approval request sent!" },
        { "sentApprovalRequestDescription", &SafeWallStrings::sentApprovalRequestDescription,
            u"We've forwarded your request to your partner for approval. You can find it in the 'Open Requests' "
            u"section. You'll receive a notification once they approve or reject your request." },
        { "finishButtonTitle", &SafeWallStrings::finishButtonTitle, u"Finish" },
        { "timerTitle", &SafeWallStrings::timerTitle, u"Anchor yourself" },
        { "timerDescription", &SafeWallStrings::timerDescription,
            u"To complete this change, you\u2019ll need to pass your Safe Wall by waiting for 1 hour.\n\nTake a "
            u"moment to breathe and consider your decision." },
        { "cancelButtonTitle", &SafeWallStrings::cancelButtonTitle, u"Cancel" },
        { "startCountdownButtonTitle", &SafeWallStrings::startCountdownButtonTitle, u"Start Countdown" },
        { "countdownHeaderText", &SafeWallStrings::countdownHeaderText, u"Wait time!" },
        { "countdownSubheaderText", &SafeWallStrings::countdownSubheaderText,
            u"Please wait for the countdown to finish for your request to be updated. (You can close the QST app "
            u"while you wait)" },
        { "hoursText", &SafeWallStrings::hoursText, u"hours" },
        { "minutesText", &SafeWallStrings::minutesText, u"minutes" },
        { "secondsText", &SafeWallStrings::secondsText, u"seconds" },
        { "continueInBackgroundButtonText", &SafeWallStrings::continueInBackgroundButtonText,
            u"Continue in background" },
        { "apListEmptyTitle", &SafeWallStrings::apListEmptyTitle, u"Unable to load your partner list." },
    };
    return table;
}

// Where two texts first differ, for a readable failure; -1 when they are equal.
qsizetype firstDifference(const QString& actual, const QString& expected)
{
    const qsizetype common = std::min(actual.size(), expected.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (actual[i] != expected[i]) {
            return i;
        }
    }
    return actual.size() == expected.size() ? -1 : common;
}

TEST(SafeWallStrings, DefaultsMatchTheTextsCharacterByCharacter)
{
    const SafeWallStrings strings;
    ASSERT_EQ(expectedDefaults().size(), 28u);
    for (const Expected& row : expectedDefaults()) {
        const QString expected = QString::fromUtf16(row.text);
        const QString& actual = strings.*row.field;
        EXPECT_EQ(firstDifference(actual, expected), -1)
            << row.name << ": \"" << actual.toStdString() << "\" differs from \"" << expected.toStdString() << "\"";
    }
}

TEST(SafeWallStrings, TypographyOfTheLongTexts)
{
    const SafeWallStrings strings;
    // The right single quotation mark, not the ASCII apostrophe, in "you’ll" of both long texts.
    EXPECT_TRUE(strings.requestApprovalSubTitle.contains(QStringLiteral("you\u2019ll")));
    EXPECT_TRUE(strings.timerDescription.contains(QStringLiteral("you\u2019ll")));
    EXPECT_FALSE(strings.requestApprovalSubTitle.contains(QLatin1Char('\'')));
    // The blank before the two line breaks is kept.
    EXPECT_TRUE(strings.requestApprovalSubTitle.contains(QStringLiteral("partner. \n\nChoose")));
    EXPECT_TRUE(strings.timerDescription.contains(QStringLiteral("1 hour.\n\nTake")));
    // ASCII apostrophes and quotes in the sent-request text.
    EXPECT_EQ(strings.sentApprovalRequestDescription.count(QLatin1Char('\'')), 4);
    EXPECT_FALSE(strings.sentApprovalRequestDescription.contains(QChar(0x2019)));
}

TEST(SafeWallStrings, OverridingOneFieldKeepsTheOthers)
{
    const SafeWallStrings defaults;
    for (const Expected& overridden : expectedDefaults()) {
        SafeWallStrings strings;
        strings.*overridden.field = QStringLiteral("changed");
        for (const Expected& row : expectedDefaults()) {
            if (row.field == overridden.field) {
                EXPECT_EQ(strings.*row.field, QStringLiteral("changed"));
            } else {
                EXPECT_EQ(strings.*row.field, defaults.*row.field)
                    << row.name << " after overriding " << overridden.name;
            }
        }
        EXPECT_EQ(strings.countdownSubheaderKeepOpenText, defaults.countdownSubheaderKeepOpenText);
    }

    const SafeWallStrings named { .title = QStringLiteral("Wall"), .cancelButtonTitle = QStringLiteral("Back") };
    EXPECT_EQ(named.title, QStringLiteral("Wall"));
    EXPECT_EQ(named.cancelButtonTitle, QStringLiteral("Back"));
    EXPECT_EQ(named.okayButtonTitle, defaults.okayButtonTitle);
}

TEST(SafeWallStrings, ViewsReadEveryFieldByName)
{
    const SafeWallStrings strings;
    const QMetaObject& meta = SafeWallStrings::staticMetaObject;
    for (const Expected& row : expectedDefaults()) {
        const int index = meta.indexOfProperty(row.name);
        ASSERT_GE(index, 0) << row.name;
        EXPECT_EQ(meta.property(index).readOnGadget(&strings).toString(), strings.*row.field) << row.name;
    }
}

} // namespace
} // namespace qst
