#pragma once

#include "QSTRepository/Account/AccountabilityPartnerNotification.h"

#include <QAbstractListModel>
#include <QColor>

#include <optional>
#include <string>
#include <vector>

namespace qst {

// The "Others" rows of the partners list: every partner in the store's order except the primary
// one, each with its initials badge. Rebuilt whole on every change. Main thread only.
class PartnersListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        PartnerIdRole = Qt::UserRole + 1,
        FullNameRole,
        InitialsRole,
        BadgeColorRole,
        InitialsColorRole,
    };

    explicit PartnersListModel(QObject* parent = nullptr);

    // Replaces every row; the partner whose id is `primaryPartnerId` is left out.
    void set(const std::vector<AccountabilityPartnerNotification>& partners,
        const std::optional<std::string>& primaryPartnerId);

    // The contrast that the initials keep against their badge, as body text needs.
    static constexpr double kInitialsContrast = 4.5;

    // The badge's fill for a partner's named colour, and the initials' colour: the fill inverted,
    // unless that reads at less than kInitialsContrast against it (a mid-tone fill), then the
    // palette's lightest or darkest ink, whichever reads better.
    static QColor badgeColor(const std::string& colorName);
    static QColor initialsColor(const QColor& badge);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<AccountabilityPartner> rows_;
};

} // namespace qst
