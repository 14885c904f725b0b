#pragma once

#include "Quellstay/You/PartnersListModel.h"
#include "Quellstay/You/PartnersListStrings.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <QtQml/qqmlregistration.h>

namespace qst {

class SafeWallConfigStore;

// The partners list of the You tab, read from the Safe Wall store without changing anything:
// the primary partner (the one the Safe Wall configuration names, when that partner is known)
// and the others. It follows the store's values as they change and starts no fetch of its own.
//
// Main thread only; the store must outlive it.
class PartnersListViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application and handed to the pages")
    // While the store loads only a spinner shows.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool hasPrimaryPartner READ hasPrimaryPartner NOTIFY changed)
    Q_PROPERTY(QString primaryPartnerName READ primaryPartnerName NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* others READ others CONSTANT)
    Q_PROPERTY(qst::PartnersListStrings strings READ strings CONSTANT)

public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    // Without `openUrl` URLs go to the desktop's default handlers.
    explicit PartnersListViewModel(SafeWallConfigStore& store,
        PartnersListStrings strings = PartnersListStrings::youTab(), UrlOpener openUrl = nullptr,
        QObject* parent = nullptr);

    bool isLoading() const;
    bool hasPrimaryPartner() const;
    QString primaryPartnerName() const;
    QAbstractItemModel* others() { return &others_; }
    const PartnersListModel& otherRows() const { return others_; }
    const PartnersListStrings& strings() const { return strings_; }

    // The link: the web site's root page.
    Q_INVOKABLE void openWebsite();

signals:
    void changed();

private:
    void rebuild();

    SafeWallConfigStore& store_;
    PartnersListStrings strings_;
    UrlOpener openUrl_;
    PartnersListModel others_;
};

} // namespace qst
