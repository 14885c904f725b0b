#pragma once

#include "Quellstay/Stores/AppOrWebsiteSuggestionItem.h"

#include <QAbstractListModel>

#include <QtQml/qqmlregistration.h>
#include <vector>

namespace qst {

// A list of the rule wizard's suggestions or chosen items as QML shows it. The list is replaced
// as a whole; insert() keeps it free of equal items, as a set would.
//
// Roles: "itemId", "title" (the website, the application's name or the keyword), "kind" ("app",
// "website", "keyword"), "image" (the picture's asset name; empty for an application that shows
// its own icon), "bundleId", "iconSource" (the image source of an application's own icon, or
// empty). Main thread only.
//
// The keyboard walks a list of suggestions from its field: `highlightedRow` is the row that Down
// and Up have come to (-1 for none), the one that Return takes. A new list highlights none.
class SuggestionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application and handed to the pages")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int highlightedRow READ highlightedRow WRITE setHighlightedRow NOTIFY highlightedRowChanged)

public:
    enum Role { ItemIdRole = Qt::UserRole + 1, TitleRole, KindRole, ImageRole, BundleIdRole, IconSourceRole };

    explicit SuggestionListModel(QObject* parent = nullptr);

    const std::vector<AppOrWebsiteSuggestionItem>& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    bool contains(const AppOrWebsiteSuggestionItem& item) const;

    void replace(std::vector<AppOrWebsiteSuggestionItem> items);
    // Appends the item unless an equal one is listed.
    void insert(AppOrWebsiteSuggestionItem item);
    void removeAt(int row);

    int highlightedRow() const { return highlighted_; }
    // Highlights `row`, or none for a row outside the list.
    void setHighlightedRow(int row);
    // Down: the next row, the first from none; the last row stays.
    Q_INVOKABLE void highlightNext();
    // Up: the row before; from the first, none (the field itself).
    Q_INVOKABLE void highlightPrevious();

    // The text a row shows for `item`.
    static QString title(const AppOrWebsiteSuggestionItem& item);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void highlightedRowChanged();

private:
    std::vector<AppOrWebsiteSuggestionItem> items_;
    int highlighted_ = -1;
};

} // namespace qst
