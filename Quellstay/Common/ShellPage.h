#pragma once

#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace qst {

// What a coordinator puts into one of its windows: a QML page, the properties it is made with,
// its fixed size in device-independent pixels and the window's title.
struct ShellPage {
    QUrl source;
    QVariantMap initialProperties;
    QSize size;
    QString title;
};

} // namespace qst
