#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace qst {

// The visible texts of the Safe Wall screens: the gate's wait and countdown pages, its
// partner-approval pages and the Safe Wall settings page. Built with no arguments it holds the
// default texts; any field can be given on construction (designated initialisers, in declaration
// order) or assigned afterwards, the others keeping their defaults. QML reads them as
// strings.title and so on.
//
// The apostrophe of "you’ll" is U+2019; the apostrophes and quotes of
// sentApprovalRequestDescription are plain ASCII. requestApprovalSubTitle keeps the blank before
// its two line breaks.
struct SafeWallStrings {
    Q_GADGET
    QML_VALUE_TYPE(safeWallStrings)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString blockerConfigureSafeWallHeading MEMBER blockerConfigureSafeWallHeading)
    Q_PROPERTY(QString configureSafeWallHeading MEMBER configureSafeWallHeading)
    Q_PROPERTY(QString onboardingSafeWallHeading MEMBER onboardingSafeWallHeading)
    Q_PROPERTY(QString requestApprovalTitle MEMBER requestApprovalTitle)
    Q_PROPERTY(QString requestApprovalMessageSubTitle MEMBER requestApprovalMessageSubTitle)
    Q_PROPERTY(QString requestApprovalSubTitle MEMBER requestApprovalSubTitle)
    Q_PROPERTY(QString nextButtonTitle MEMBER nextButtonTitle)
    Q_PROPERTY(QString retryButtonTitle MEMBER retryButtonTitle)
    Q_PROPERTY(QString okayButtonTitle MEMBER okayButtonTitle)
    Q_PROPERTY(QString continueButtonTitle MEMBER continueButtonTitle)
    Q_PROPERTY(QString confirmButtonTitle MEMBER confirmButtonTitle)
    Q_PROPERTY(QString requestReasonDescription MEMBER requestReasonDescription)
    Q_PROPERTY(QString messagePlaceholder MEMBER messagePlaceholder)
    Q_PROPERTY(QString sentApprovalRequestTitle MEMBER sentApprovalRequestTitle)
    Q_PROPERTY(QString sentApprovalRequestDescription MEMBER sentApprovalRequestDescription)
    Q_PROPERTY(QString finishButtonTitle MEMBER finishButtonTitle)
    Q_PROPERTY(QString timerTitle MEMBER timerTitle)
    Q_PROPERTY(QString timerDescription MEMBER timerDescription)
    Q_PROPERTY(QString cancelButtonTitle MEMBER cancelButtonTitle)
    Q_PROPERTY(QString startCountdownButtonTitle MEMBER startCountdownButtonTitle)
    Q_PROPERTY(QString countdownHeaderText MEMBER countdownHeaderText)
    Q_PROPERTY(QString countdownSubheaderText MEMBER countdownSubheaderText)
    Q_PROPERTY(QString hoursText MEMBER hoursText)
    Q_PROPERTY(QString minutesText MEMBER minutesText)
    Q_PROPERTY(QString secondsText MEMBER secondsText)
    Q_PROPERTY(QString continueInBackgroundButtonText MEMBER continueInBackgroundButtonText)
    Q_PROPERTY(QString apListEmptyTitle MEMBER apListEmptyTitle)
    Q_PROPERTY(QString countdownSubheaderKeepOpenText MEMBER countdownSubheaderKeepOpenText)

public:
    // Heading of the wait page.
    QString title = QStringLiteral("Safe Wall");
    QString blockerConfigureSafeWallHeading = QStringLiteral(
        "Locking the blocker makes it harder to disable impulsively. An accountability check is needed to make "
        "changes.");
    QString configureSafeWallHeading = QStringLiteral(
        "Locking the Control Hub makes it harder to disable impulsively. An accountability check is needed to make "
        "changes.");
    QString onboardingSafeWallHeading = QStringLiteral(
        "Safe Wall makes it harder to disable impulsively. An accountability check is needed to make changes.");
    // Title of the partner list and reason pages.
    QString requestApprovalTitle = QStringLiteral("Partner approval required");
    // Description of the reason page.
    QString requestApprovalMessageSubTitle
        = QStringLiteral("We will reach out to your accountability partner to get an approval for your request.");
    // Description of the partner list page.
    QString requestApprovalSubTitle = QStringLiteral(
        "To complete this change you\u2019ll need to pass your Safe Wall by getting an approval from your partner. "
        "\n\nChoose the partner you would like to send the request to.");
    QString nextButtonTitle = QStringLiteral("Next");
    // The partner list page's button when the list is empty.
    QString retryButtonTitle = QStringLiteral("Retry");
    // The request-sent page's button.
    QString okayButtonTitle = QStringLiteral("Okay");
    // The partner list page's button.
    QString continueButtonTitle = QStringLiteral("Continue");
    // The reason page's button.
    QString confirmButtonTitle = QStringLiteral("Confirm");
    QString requestReasonDescription = QStringLiteral(
        "Explain the reason of your request as we need approval from your partner via mail for this decision.");
    // Placeholder of the reason field.
    QString messagePlaceholder = QStringLiteral("Write the reason for your request");
    // Title and description of the request-sent page.
    QString sentApprovalRequestTitle = QStringLiteral("Approval request sent!");
    QString sentApprovalRequestDescription = QStringLiteral(
        "We've forwarded your request to your partner for approval. You can find it in the 'Open Requests' section. "
        "You'll receive a notification once they approve or reject your request.");
    QString finishButtonTitle = QStringLiteral("Finish");
    QString timerTitle = QStringLiteral("Anchor yourself");
    // Names a wait of 1 hour in fixed words; the wait page builds its text from the real wait.
    QString timerDescription = QStringLiteral(
        "To complete this change, you\u2019ll need to pass your Safe Wall by waiting for 1 hour.\n\nTake a moment to "
        "breathe and consider your decision.");
    // The wait, countdown, partner list and reason pages' cancel button.
    QString cancelButtonTitle = QStringLiteral("Cancel");
    // The wait page's button.
    QString startCountdownButtonTitle = QStringLiteral("Start Countdown");
    // Heading of the countdown page.
    QString countdownHeaderText = QStringLiteral("Wait time!");
    // Sub-heading of the countdown page while the change waits as a record that survives a
    // restart of the application.
    QString countdownSubheaderText = QStringLiteral(
        "Please wait for the countdown to finish for your request to be updated. (You can close the QST app while "
        "you wait)");
    QString hoursText = QStringLiteral("hours");
    QString minutesText = QStringLiteral("minutes");
    QString secondsText = QStringLiteral("seconds");
    // The countdown page's button that hides the gate while the wait goes on.
    QString continueInBackgroundButtonText = QStringLiteral("Continue in background");
    // The partner list page's text when the list is empty.
    QString apListEmptyTitle = QStringLiteral("Unable to load your partner list.");
    // Sub-heading of the countdown page while the change can only wait inside this run of the
    // application (it cannot be kept as a record): the wait goes on with the window closed, as
    // the application stays in the tray, but quitting the application drops it.
    QString countdownSubheaderKeepOpenText = QStringLiteral(
        "Please wait for the countdown to finish for your request to be updated. (You can close this window while "
        "you wait, but quitting the QST app cancels this change)");

    bool operator==(const SafeWallStrings&) const = default;
};

} // namespace qst
