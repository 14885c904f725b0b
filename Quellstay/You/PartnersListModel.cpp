#include "Quellstay/You/PartnersListModel.h"

#include "QSTToolKit/TKColor.h"

#include <algorithm>
#include <cmath>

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

namespace {

// The contrast ratio of two opaque colours (WCAG 2): 1 for equal colours, 21 for black on white.
double initialsContrast(const QColor& first, const QColor& second)
{
    const auto luminance = [](const QColor& colour) {
        const auto channel
            = [](double value) { return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace

QColor PartnersListModel::initialsColor(const QColor& badge)
{
    const QColor inverted(255 - badge.red(), 255 - badge.green(), 255 - badge.blue(), badge.alpha());
    if (initialsContrast(inverted, badge) >= kInitialsContrast) {
        return inverted;
    }
    // A mid-tone fill and its inverse read alike: the palette's lightest or darkest ink then,
    // whichever stands out more.
    QColor light = TKColor::gray1();
    QColor dark = TKColor::interventionBlackPurple();
    light.setAlpha(badge.alpha());
    dark.setAlpha(badge.alpha());
    return initialsContrast(light, badge) >= initialsContrast(dark, badge) ? light : dark;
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
