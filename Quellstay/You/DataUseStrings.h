#pragma once

#include <QMetaType>
#include <QString>

#include <utility>
#include <vector>

namespace qst {

// The texts of the data-use page: its title, then fifteen paragraphs, each a title and a
// description, in the order of the page. Made without arguments it holds every default text,
// typographic apostrophes and quotation marks included.
struct DataUseStrings {
    Q_GADGET
    Q_PROPERTY(QString screenTitle MEMBER screenTitle)
    Q_PROPERTY(QString whyStatementTitle MEMBER whyStatementTitle)
    Q_PROPERTY(QString whyStatementDescription MEMBER whyStatementDescription)
    Q_PROPERTY(QString changeTitle MEMBER changeTitle)
    Q_PROPERTY(QString changeDescription MEMBER changeDescription)
    Q_PROPERTY(QString accountabilityPartnersTitle MEMBER accountabilityPartnersTitle)
    Q_PROPERTY(QString accountabilityPartnersDescription MEMBER accountabilityPartnersDescription)
    Q_PROPERTY(QString safeguardTitle MEMBER safeguardTitle)
    Q_PROPERTY(QString safeguardDescription MEMBER safeguardDescription)
    Q_PROPERTY(QString monitoringTitle MEMBER monitoringTitle)
    Q_PROPERTY(QString monitoringDescription MEMBER monitoringDescription)
    Q_PROPERTY(QString yourJourneyTitle MEMBER yourJourneyTitle)
    Q_PROPERTY(QString yourJourneyDescription MEMBER yourJourneyDescription)
    Q_PROPERTY(QString emotionTriggersTitle MEMBER emotionTriggersTitle)
    Q_PROPERTY(QString emotionTriggersDescription MEMBER emotionTriggersDescription)
    Q_PROPERTY(QString triggersPt2Title MEMBER triggersPt2Title)
    Q_PROPERTY(QString triggersPt2Description MEMBER triggersPt2Description)
    Q_PROPERTY(QString otherTitle MEMBER otherTitle)
    Q_PROPERTY(QString otherDescription MEMBER otherDescription)
    Q_PROPERTY(QString alertsTitle MEMBER alertsTitle)
    Q_PROPERTY(QString alertsDescription MEMBER alertsDescription)
    Q_PROPERTY(QString selectTechTitle MEMBER selectTechTitle)
    Q_PROPERTY(QString selectTechDescription MEMBER selectTechDescription)
    Q_PROPERTY(QString situationTitle MEMBER situationTitle)
    Q_PROPERTY(QString situationDescription MEMBER situationDescription)
    Q_PROPERTY(QString timeframeTitle MEMBER timeframeTitle)
    Q_PROPERTY(QString timeframeDescription MEMBER timeframeDescription)
    Q_PROPERTY(QString triggerTypeTitle MEMBER triggerTypeTitle)
    Q_PROPERTY(QString triggerTypeDescription MEMBER triggerTypeDescription)
    Q_PROPERTY(QString usageStatisticsTitle MEMBER usageStatisticsTitle)
    Q_PROPERTY(QString usageStatisticsDescription MEMBER usageStatisticsDescription)

public:
    QString screenTitle = QStringLiteral("Data Use");
    QString whyStatementTitle = QStringLiteral("Why Statement");
    QString whyStatementDescription
        = QStringLiteral("We’ll periodically remind you and your Accountability Partners of your ‘Why Statement’ to "
                         "motivate you and encourage you to keep fighting for life change.");
    QString changeTitle = QStringLiteral("Change");
    QString changeDescription
        = QStringLiteral("Knowing what change you're seeking will impact how we approach helping you fight destructive "
                         "habits. Your selection on this screen will impact how you experience Quellstay overall.");
    QString accountabilityPartnersTitle = QStringLiteral("Accountability Partners");
    QString accountabilityPartnersDescription
        = QStringLiteral("Having others to help spur you on is one of the most important components in seeing freedom "
                         "from unhealthy habits. Accountability partners should be individuals who you trust to check "
                         "in with you regularly and receive notifications from Quellstay.");
    QString safeguardTitle = QStringLiteral("Safeguard");
    QString safeguardDescription
        = QStringLiteral("Enabling Device Admin gives you an extra layer of accountability should you intentionally "
                         "try to uninstall Quellstay, as a workaround.");
    QString monitoringTitle = QStringLiteral("Monitoring");
    QString monitoringDescription
        = QStringLiteral("Our monitoring service is core to understanding what you're doing on your device. Enabling "
                         "this service allows us to understand your digital activity, analyze that activity, and share "
                         "alerts with you and your partner(s).");
    QString yourJourneyTitle = QStringLiteral("Your Journey");
    QString yourJourneyDescription = QStringLiteral(
        "Knowing where you are in your journey will allow us to send you personalized resources. We know that "
        "everyone’s journey is different, and want to make sure that you get the unique attention you deserve.");
    QString emotionTriggersTitle = QStringLiteral("Emotion Triggers");
    QString emotionTriggersDescription
        = QStringLiteral("Knowing which emotions act as triggers will help us keep you on guard. As we monitor your "
                         "device, we'll keep a watchful eye over these emotions (based on your evening reflections) "
                         "and send a notification when we see you going astray.");
    QString triggersPt2Title = QStringLiteral("Triggers Pt. 2");
    QString triggersPt2Description
        = QStringLiteral("Broadening our understanding of your triggers will help us continue to keep you on guard.");
    QString otherTitle = QStringLiteral("Other");
    QString otherDescription
        = QStringLiteral("Knowing what your triggers are will help us keep you on guard. As we monitor your device, "
                         "we'll keep watchful eye over these triggers and send a notification when we see you going "
                         "astray. Note that depending on the trigger we may not be able track everything today. Our "
                         "hope is that as our technology improves, we should be able to.");
    QString alertsTitle = QStringLiteral("Alerts");
    QString alertsDescription
        = QStringLiteral("Setting these alerts will add a proactive layer of accountability between you and your "
                         "accountability partner(s) based on your set parameters. We'll leverage the Accessibility "
                         "Service and/or Usage Statistics, based on what type(s) of alerts you create.");
    QString selectTechTitle = QStringLiteral("Select Tech");
    QString selectTechDescription = QStringLiteral(
        "Identifying websites and/or apps are central to the alerts you’re building. We'll leverage the Accessibility "
        "Service and/or Usage Statistics, based on what type(s) of alerts you create.");
    QString situationTitle = QStringLiteral("Situation");
    QString situationDescription = QStringLiteral(
        "Setting the appropriate situation will tell us what needs to be true in order to send an alert.");
    QString timeframeTitle = QStringLiteral("Timeframe");
    QString timeframeDescription = QStringLiteral(
        "Setting the appropriate timeframe will tell us what needs to be true in order to send an alert.");
    QString triggerTypeTitle = QStringLiteral("Trigger Type");
    QString triggerTypeDescription
        = QStringLiteral("The type of trigger you select will help us determine how to best direct you.");
    QString usageStatisticsTitle = QStringLiteral("Usage Statistics");
    QString usageStatisticsDescription
        = QStringLiteral("Usage Statistics is core to measuring the amount of time spent in apps and websites. "
                         "Enabling this service allows us to measure time for your digital activity.");

    // The fifteen paragraphs as (title, description), in page order.
    std::vector<std::pair<QString, QString>> paragraphs() const
    {
        return {
            { whyStatementTitle, whyStatementDescription },
            { changeTitle, changeDescription },
            { accountabilityPartnersTitle, accountabilityPartnersDescription },
            { safeguardTitle, safeguardDescription },
            { monitoringTitle, monitoringDescription },
            { yourJourneyTitle, yourJourneyDescription },
            { emotionTriggersTitle, emotionTriggersDescription },
            { triggersPt2Title, triggersPt2Description },
            { otherTitle, otherDescription },
            { alertsTitle, alertsDescription },
            { selectTechTitle, selectTechDescription },
            { situationTitle, situationDescription },
            { timeframeTitle, timeframeDescription },
            { triggerTypeTitle, triggerTypeDescription },
            { usageStatisticsTitle, usageStatisticsDescription },
        };
    }

    friend bool operator==(const DataUseStrings&, const DataUseStrings&) = default;
};

} // namespace qst

Q_DECLARE_METATYPE(qst::DataUseStrings)
