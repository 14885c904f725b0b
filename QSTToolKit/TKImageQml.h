#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

namespace qst {

// The TKImage singleton of QML: TKImage.url("close-icon").
class TKImageQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TKImage)
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE QUrl url(const QString& name) const;
};

} // namespace qst
