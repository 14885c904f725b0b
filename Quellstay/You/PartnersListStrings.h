#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace qst {

// The texts of the partners list; the You tab fills them (youTab()).
struct PartnersListStrings {
    Q_GADGET
    QML_VALUE_TYPE(partnersListStrings)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString primaryTitle MEMBER primaryTitle)
    Q_PROPERTY(QString otherTitle MEMBER otherTitle)

public:
    QString title;
    QString primaryTitle;
    QString otherTitle;

    static PartnersListStrings youTab()
    {
        return { QStringLiteral("Get the Quellstay app to edit your partner settings."), QStringLiteral("Primary"),
            QStringLiteral("Others") };
    }

    friend bool operator==(const PartnersListStrings&, const PartnersListStrings&) = default;
};

} // namespace qst

Q_DECLARE_METATYPE(qst::PartnersListStrings)
