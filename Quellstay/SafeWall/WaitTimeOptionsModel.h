#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <vector>

namespace qst {

// The wait times the settings page offers, in display order: each row's minutes and its text as
// the wait is named ("1 hour", "45 minutes").
class WaitTimeOptionsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { minutesRole = Qt::UserRole + 1, textRole };

    explicit WaitTimeOptionsModel(std::vector<std::int64_t> minutes, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<std::int64_t>& minutes() const { return minutes_; }

private:
    std::vector<std::int64_t> minutes_;
};

} // namespace qst
