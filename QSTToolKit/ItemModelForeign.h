#pragma once

#include <QAbstractItemModel>
#include <QtQml/qqmlregistration.h>

namespace qst {

// Declares Qt's item model to QML's tools, as the type of the lists that view models hand to the
// pages (Qt 6.4 declares it to none of its modules).
struct ItemModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

} // namespace qst
