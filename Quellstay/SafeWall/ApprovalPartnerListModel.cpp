#include "Quellstay/SafeWall/ApprovalPartnerListModel.h"

#include <utility>

namespace qst {

int ApprovalPartnerListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(partners_.size());
}

QVariant ApprovalPartnerListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const AccountabilityPartner& partner = partners_[static_cast<std::size_t>(index.row())].partner;
    switch (role) {
    case partnerIdRole:
        return QString::fromStdString(partner.id);
    case Qt::DisplayRole:
    case fullNameRole:
        return QString::fromStdString(partner.fullName);
    case isSelectedRole:
        return selectedPartnerId_ == partner.id;
    case isPrimaryRole:
        return primaryPartnerId_ == partner.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> ApprovalPartnerListModel::roleNames() const
{
    return {
        { partnerIdRole, "partnerId" },
        { fullNameRole, "fullName" },
        { isSelectedRole, "isSelected" },
        { isPrimaryRole, "isPrimary" },
    };
}

void ApprovalPartnerListModel::set(std::vector<AccountabilityPartnerNotification> partners,
    std::optional<std::string> primaryPartnerId, std::optional<std::string> selectedPartnerId)
{
    beginResetModel();
    partners_ = std::move(partners);
    primaryPartnerId_ = std::move(primaryPartnerId);
    selectedPartnerId_ = std::move(selectedPartnerId);
    endResetModel();
}

} // namespace qst
