#pragma once

#include "QSTRepository/Account/AccountabilityPartnerNotification.h"

#include <QAbstractListModel>

#include <optional>
#include <string>
#include <vector>

namespace qst {

// The rows of the gate's partner list: each partner in the store's order, marked when it is the
// selected one (by id, so a refreshed list keeps the mark) and when it is the configuration's
// primary partner.
class ApprovalPartnerListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        partnerIdRole = Qt::UserRole + 1,
        fullNameRole,
        isSelectedRole,
        isPrimaryRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces every row.
    void set(std::vector<AccountabilityPartnerNotification> partners, std::optional<std::string> primaryPartnerId,
        std::optional<std::string> selectedPartnerId);

    const std::vector<AccountabilityPartnerNotification>& partners() const { return partners_; }

private:
    std::vector<AccountabilityPartnerNotification> partners_;
    std::optional<std::string> primaryPartnerId_;
    std::optional<std::string> selectedPartnerId_;
};

} // namespace qst
