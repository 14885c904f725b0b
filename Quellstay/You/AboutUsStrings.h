#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace qst {

// The texts of the About menu. They carry no defaults of their own: the You tab fills them
// (youTab()), the version line from this build. The page shows the menu rows, the version line
// and the notice; `heading` is kept for a page title.
struct AboutUsStrings {
    Q_GADGET
    QML_VALUE_TYPE(aboutUsStrings)
    Q_PROPERTY(QString heading MEMBER heading)
    Q_PROPERTY(QString aboutUs MEMBER aboutUs)
    Q_PROPERTY(QString dataUse MEMBER dataUse)
    Q_PROPERTY(QString manageDevices MEMBER manageDevices)
    Q_PROPERTY(QString contactSupport MEMBER contactSupport)
    Q_PROPERTY(QString sendFeedback MEMBER sendFeedback)
    Q_PROPERTY(QString logout MEMBER logout)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(QString notice READ notice)
    Q_PROPERTY(QString privacyPolicy READ privacyPolicy)

public:
    QString heading;
    QString aboutUs;
    QString dataUse;
    QString manageDevices;
    QString contactSupport;
    QString sendFeedback;
    QString logout;
    // The version line: "Version " and this build's version.
    QString title;
    // The ownership notice, "All Rights reserved", an empty line and "Privacy Policy".
    QString description;

    // `description` without its last line, and that last line (the privacy policy's link text).
    QString notice() const;
    QString privacyPolicy() const;

    // The texts the You tab passes, with the version of this build.
    static AboutUsStrings youTab();

    friend bool operator==(const AboutUsStrings&, const AboutUsStrings&) = default;
};

} // namespace qst

Q_DECLARE_METATYPE(qst::AboutUsStrings)
