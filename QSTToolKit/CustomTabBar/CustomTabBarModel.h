#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace qst {

// The tiles of a CustomTabBar: one per title, with the icon of the same position (icons beyond
// the titles are ignored; a title without one shows no icon), and which tile is selected. The
// selection starts at the first tile and changes only by select(). Main thread only.
class CustomTabBarModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList titles READ titles WRITE setTitles NOTIFY titlesChanged)
    Q_PROPERTY(QStringList icons READ icons WRITE setIcons NOTIFY iconsChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        IconRole,
        SelectedRole,
    };
    Q_ENUM(Role)

    explicit CustomTabBarModel(QObject* parent = nullptr);

    QStringList titles() const { return titles_; }
    void setTitles(const QStringList& value);
    QStringList icons() const { return icons_; }
    void setIcons(const QStringList& value);
    int selectedIndex() const { return selectedIndex_; }

    // Selects the tile at `index`; an index outside the tiles is ignored.
    Q_INVOKABLE void select(int index);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void titlesChanged();
    void iconsChanged();
    void selectedIndexChanged();

private:
    QStringList titles_;
    QStringList icons_;
    int selectedIndex_ = 0;
};

} // namespace qst
