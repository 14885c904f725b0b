#pragma once

#include "Quellstay/You/YouTabDestination.h"

#include <QAbstractListModel>

#include <QtQml/qqmlregistration.h>
#include <vector>

namespace qst {

// The You tab's stack of pages above its tab bar, bottom first; empty while the tab bar shows.
// The tab makes a new one each time it is shown, so the tab then starts at its tab bar. Pages
// push with push(); a page header's back arrow removes the top page only. Main thread only.
class YouTabNavigationFlow : public QAbstractListModel {
    Q_OBJECT
    // The tab makes a new flow each time it is shown.
    QML_ELEMENT
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
    // The top page's kind and header title; youMain and an empty title while the path is empty.
    Q_PROPERTY(qst::YouTabDestination::Kind currentKind READ currentKind NOTIFY depthChanged)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY depthChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, TitleRole };

    static constexpr const char* manageDevicesTitle = "Manage Devices";
    static constexpr const char* dataUseTitle = "Data Use";

    explicit YouTabNavigationFlow(QObject* parent = nullptr);

    const std::vector<YouTabDestination>& path() const { return path_; }
    int depth() const { return int(path_.size()); }
    YouTabDestination::Kind currentKind() const;
    QString currentTitle() const;

    Q_INVOKABLE void push(qst::YouTabDestination::Kind kind);
    // Removes the top page, if any; never more than one.
    Q_INVOKABLE void removeLast();

    // The header title of a page; empty for youMain.
    static QString title(YouTabDestination::Kind kind);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void depthChanged();

private:
    std::vector<YouTabDestination> path_;
};

} // namespace qst
