#include "Quellstay/Blocker/SuggestionListModel.h"

#include "Quellstay/Blocker/AppIconImageProvider.h"

#include <algorithm>
#include <utility>

namespace qst {

SuggestionListModel::SuggestionListModel(QObject* parent) : QAbstractListModel(parent)
{
}

bool SuggestionListModel::contains(const AppOrWebsiteSuggestionItem& item) const
{
    return std::find(items_.begin(), items_.end(), item) != items_.end();
}

void SuggestionListModel::replace(std::vector<AppOrWebsiteSuggestionItem> items)
{
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
    emit countChanged();
    setHighlightedRow(-1);
}

void SuggestionListModel::insert(AppOrWebsiteSuggestionItem item)
{
    if (contains(item)) {
        return;
    }
    beginInsertRows(QModelIndex(), count(), count());
    items_.push_back(std::move(item));
    endInsertRows();
    emit countChanged();
}

void SuggestionListModel::removeAt(int row)
{
    if (row < 0 || row >= count()) {
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    items_.erase(items_.begin() + row);
    endRemoveRows();
    emit countChanged();
    if (row == highlighted_) {
        setHighlightedRow(-1);
    } else if (row < highlighted_) {
        setHighlightedRow(highlighted_ - 1);
    }
}

void SuggestionListModel::setHighlightedRow(int row)
{
    const int wanted = row >= 0 && row < count() ? row : -1;
    if (wanted == highlighted_) {
        return;
    }
    highlighted_ = wanted;
    emit highlightedRowChanged();
}

void SuggestionListModel::highlightNext()
{
    setHighlightedRow(std::min(highlighted_ + 1, count() - 1));
}

void SuggestionListModel::highlightPrevious()
{
    setHighlightedRow(highlighted_ - 1);
}

QString SuggestionListModel::title(const AppOrWebsiteSuggestionItem& item)
{
    switch (item.type.kind) {
    case SuggestionTypeEnum::Case::app:
        return item.appInfo ? QString::fromStdString(item.appInfo->name) : QString();
    case SuggestionTypeEnum::Case::website:
        return QString::fromStdString(item.websiteURL.value_or(std::string()));
    case SuggestionTypeEnum::Case::keyword:
        return QString::fromStdString(item.keyword.value_or(std::string()));
    }
    return {};
}

int SuggestionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant SuggestionListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const AppOrWebsiteSuggestionItem& item = items_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case ItemIdRole:
        return item.id.toString(QUuid::WithoutBraces);
    case Qt::DisplayRole:
    case TitleRole:
        return title(item);
    case KindRole:
        switch (item.type.kind) {
        case SuggestionTypeEnum::Case::app:
            return QStringLiteral("app");
        case SuggestionTypeEnum::Case::website:
            return QStringLiteral("website");
        case SuggestionTypeEnum::Case::keyword:
            return QStringLiteral("keyword");
        }
        return {};
    case ImageRole:
        return QString::fromStdString(item.type.image);
    case BundleIdRole:
        return item.appInfo ? QString::fromStdString(item.appInfo->bundleId) : QString();
    case IconSourceRole:
        if (!item.appInfo || !item.type.image.empty()) {
            return QString();
        }
        // Only the rows that are shown hand their icon to the provider.
        AppIconImageProvider::remember(*item.appInfo);
        return AppIconImageProvider::sourceFor(*item.appInfo);
    default:
        return {};
    }
}

QHash<int, QByteArray> SuggestionListModel::roleNames() const
{
    return { { ItemIdRole, "itemId" }, { TitleRole, "title" }, { KindRole, "kind" }, { ImageRole, "image" },
        { BundleIdRole, "bundleId" }, { IconSourceRole, "iconSource" } };
}

} // namespace qst
