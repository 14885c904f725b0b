#include "QSTToolKit/TKColorQml.h"

#include "QSTToolKit/TKColor.h"

namespace qst {

TKColorQml::TKColorQml(QObject* parent) : QQmlPropertyMap(this, parent)
{
    for (const std::string_view name : TKColor::paletteNames()) {
        const QString key = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        insert(key, TKColor::named(key));
    }
}

QColor TKColorQml::named(const QString& name) const
{
    return TKColor::named(name);
}

QVariant TKColorQml::updateValue(const QString& key, const QVariant&)
{
    // The palette is constant: a write from QML keeps the catalogue's colour.
    return value(key);
}

} // namespace qst
