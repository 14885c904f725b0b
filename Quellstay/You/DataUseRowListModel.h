#pragma once

#include "Quellstay/You/DataUseStrings.h"

#include <QAbstractListModel>

#include <QtQml/qqmlregistration.h>
#include <utility>
#include <vector>

namespace qst {

// The paragraphs of the data-use page, one row each, in page order. Main thread only.
class DataUseRowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

public:
    enum Role { TitleRole = Qt::UserRole + 1, DescriptionRole };

    explicit DataUseRowListModel(const DataUseStrings& strings = {}, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<std::pair<QString, QString>> rows_;
};

} // namespace qst
