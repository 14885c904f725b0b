#pragma once

#include "Quellstay/Blocker/RuleRowModel.h"

#include <QAbstractListModel>

#include <QtQml/qqmlregistration.h>
#include <vector>

namespace qst {

// A list of rule rows as QML shows it, owning its rows. The list is only ever replaced as a
// whole: a new list of rules or words makes new rows, and the old rows are deleted once the event
// loop comes back (a row may be the one whose switch started the change).
//
// Roles: "row" (the row object), "rowId" (the row's own id), "title", "description", "ruleId" and
// "ruleName" (what the edit and delete buttons pass on), "timerText". Main thread only.
class RuleRowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application and handed to the pages")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        RowRole = Qt::UserRole + 1,
        RowIdRole,
        TitleRole,
        DescriptionRole,
        RuleIdRole,
        RuleNameRole,
        TimerTextRole
    };

    explicit RuleRowListModel(QObject* parent = nullptr);

    // Takes the rows over and replaces the whole list with them.
    void replace(std::vector<RuleRowModel*> rows);

    int count() const { return static_cast<int>(rows_.size()); }
    const std::vector<RuleRowModel*>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<RuleRowModel*> rows_;
};

} // namespace qst
