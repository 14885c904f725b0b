#pragma once

#include "QSTToolKit/CustomTabBar/CustomTabBarModel.h"
#include "Quellstay/Blocker/BlockerDestination.h"

#include <QAbstractListModel>

#include <QtQml/qqmlregistration.h>
#include <vector>

namespace qst {

// The blocker tab's stack of pages, bottom first, as a list the tab's StackView follows: the main
// page, then the wizard's pages pushed on top of it. Pages push and pop; a save cuts the stack back
// to its first element, the main page. It also keeps which of the main page's lists shows
// ("Standard" or "Custom"), so that the page made again (its window closed and shown again, the
// tab left and picked again) shows the list the person left. Main thread only.
class BlockerTabNavigationFlow : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application and handed to the pages")
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
    Q_PROPERTY(qst::CustomTabBarModel* sections READ sections CONSTANT)

public:
    enum Role { KindRole = Qt::UserRole + 1, RuleIdRole, HasRuleIdRole, TitleRole };

    static constexpr const char* addCustomRuleTitle = "Add custom rule";
    static constexpr const char* editCustomRuleTitle = "Edit custom rule";

    explicit BlockerTabNavigationFlow(QObject* parent = nullptr);

    // The one flow of the process, made on first use.
    static BlockerTabNavigationFlow& shared();

    const std::vector<BlockerDestination>& path() const { return path_; }
    int depth() const { return int(path_.size()); }
    // The main page's lists and which one shows.
    CustomTabBarModel* sections() { return &sections_; }

    void push(BlockerDestination destination);
    Q_INVOKABLE void push(qst::BlockerDestination::Kind kind);
    Q_INVOKABLE void pushEditing(const QString& ruleId);
    // Removes the top page; the main page itself stays.
    Q_INVOKABLE void pop();
    // Leaves only the first page.
    Q_INVOKABLE void cutBack();
    // The tab's appearance: the main page when the stack is empty, nothing otherwise.
    Q_INVOKABLE void showMainPageIfEmpty();

    // The page header's title of a destination; empty for the main page.
    static QString title(const BlockerDestination& destination);
    // For the StackView: the kind and title of the page at `row`.
    Q_INVOKABLE int kindAt(int row) const;
    Q_INVOKABLE QString titleAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void depthChanged();

private:
    void truncate(std::size_t size);

    std::vector<BlockerDestination> path_;
    CustomTabBarModel sections_;
};

} // namespace qst
