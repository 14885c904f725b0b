#pragma once

#include <QColor>
#include <QQmlPropertyMap>

namespace qst {

// The TKColor singleton of QML: one read-only property per palette colour (TKColor.gray1), and
// named() for the catalogue's other colours (TKColor.named("#E6E0E9")).
class TKColorQml : public QQmlPropertyMap {
    Q_OBJECT
public:
    explicit TKColorQml(QObject* parent = nullptr);

    Q_INVOKABLE QColor named(const QString& name) const;

protected:
    QVariant updateValue(const QString& key, const QVariant& input) override;
};

} // namespace qst
