#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace qst {

// The texts of the device management page, with their defaults.
struct ManageDevicesStrings {
    Q_GADGET
    QML_VALUE_TYPE(manageDevicesStrings)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString activeDevicesText MEMBER activeDevicesText)
    Q_PROPERTY(QString notAvailableText MEMBER notAvailableText)

public:
    QString title = QStringLiteral("Manage Devices");
    QString activeDevicesText = QStringLiteral("Active devices");
    // The last use of a device the service has no date for.
    QString notAvailableText = QStringLiteral("N/A");

    friend bool operator==(const ManageDevicesStrings&, const ManageDevicesStrings&) = default;
};

} // namespace qst

Q_DECLARE_METATYPE(qst::ManageDevicesStrings)
