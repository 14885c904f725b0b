#include "Quellstay/You/AboutUsStrings.h"

#include "QSTNetwork/Bundle.h"

namespace qst {

QString AboutUsStrings::notice() const
{
    const qsizetype lastBreak = description.lastIndexOf(QLatin1Char('\n'));
    return lastBreak < 0 ? QString() : description.left(lastBreak).trimmed();
}

QString AboutUsStrings::privacyPolicy() const
{
    const qsizetype lastBreak = description.lastIndexOf(QLatin1Char('\n'));
    return description.mid(lastBreak + 1);
}

AboutUsStrings AboutUsStrings::youTab()
{
    AboutUsStrings strings;
    strings.heading = QStringLiteral("About Us");
    strings.aboutUs = QStringLiteral("About Us");
    strings.dataUse = QStringLiteral("Data Use");
    strings.manageDevices = QStringLiteral("Manage Devices");
    strings.contactSupport = QStringLiteral("Contact Support");
    strings.sendFeedback = QStringLiteral("Send feedback");
    strings.logout = QStringLiteral("Logout");
    strings.title = QString::fromStdString(Bundle::main().versionLabel());
    strings.description = QStringLiteral("© Quellstay. Quellstay and its logo belong to their makers.\n"
                                         "All Rights reserved\n\nPrivacy Policy");
    return strings;
}

} // namespace qst
