#include "Quellstay/You/PartnersListModel.h"

namespace qst {

PartnersListModel::PartnersListModel(QObject* parent) : QAbstractListModel(parent)
{
}

void PartnersListModel::set(
    const std::vector<AccountabilityPartnerNotification>& partners, const std::optional<std::string>& primaryPartnerId)
{
    beginResetModel();
    rows_.clear();
    for (const AccountabilityPartnerNotification& entry : partners) {
        if (!primaryPartnerId || entry.partner.id != *primaryPartnerId) {
            rows_.push_back(entry.partner);
        }
    }
    endResetModel();
}

QColor PartnersListModel::badgeColor(const std::string& colorName)
{
    // The system green of the partner records; any other name as the colour it names.
    if (colorName == AccountabilityPartner::kDefaultColor) {
        return QColor(0x34, 0xC7, 0x59);
    }
    const QColor named = QColor::fromString(QString::fromStdString(colorName));
    return named.isValid() ? named : QColor(0x34, 0xC7, 0x59);
}

QColor PartnersListModel::initialsColor(const QColor& badge)
{
    return QColor(255 - badge.red(), 255 - badge.green(), 255 - badge.blue(), badge.alpha());
}

int PartnersListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant PartnersListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const AccountabilityPartner& partner = rows_[std::size_t(index.row())];
    switch (role) {
    case PartnerIdRole:
        return QString::fromStdString(partner.id);
    case FullNameRole:
        return QString::fromStdString(partner.fullName);
    case InitialsRole:
        return QString::fromStdString(partner.initials());
    case BadgeColorRole:
        return badgeColor(partner.color);
    case InitialsColorRole:
        return initialsColor(badgeColor(partner.color));
    default:
        return {};
    }
}

QHash<int, QByteArray> PartnersListModel::roleNames() const
{
    return {
        { PartnerIdRole, "partnerId" },
        { FullNameRole, "fullName" },
        { InitialsRole, "initials" },
        { BadgeColorRole, "badgeColor" },
        { InitialsColorRole, "initialsColor" },
    };
}

} // namespace qst
