#pragma once

#include <QFont>
#include <QQmlPropertyMap>

namespace qst {

// The TKFont singleton of QML: one read-only font property per style (TKFont.interMedium14), and
// font() for a face by its PostScript name at any size.
class TKFontQml : public QQmlPropertyMap {
    Q_OBJECT
public:
    explicit TKFontQml(QObject* parent = nullptr);

    // The font of the face named `postScriptName` (such as "Inter-Regular") at `size`; the
    // Inter regular face for a name that is no face.
    Q_INVOKABLE QFont font(const QString& postScriptName, int size) const;

protected:
    QVariant updateValue(const QString& key, const QVariant& input) override;
};

} // namespace qst
