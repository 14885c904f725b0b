#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <vector>

namespace qst {

// The wait times the settings page offers, in display order: each row's minutes, its text as the
// wait is named ("1 hour", "45 minutes") and whether it is the current wait. A current wait that
// is not among those offered (one set on another device) is listed too, in order of length, so
// that the list always shows what is set.
class WaitTimeOptionsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { minutesRole = Qt::UserRole + 1, textRole, isCurrentRole };

    explicit WaitTimeOptionsModel(std::vector<std::int64_t> minutes, QObject* parent = nullptr);

    // The wait that is set now.
    void setCurrent(std::int64_t minutes);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The rows' minutes, in display order.
    const std::vector<std::int64_t>& minutes() const { return shown_; }

private:
    std::vector<std::int64_t> offered_;
    std::vector<std::int64_t> shown_;
    std::int64_t current_ = 0;
};

} // namespace qst
