#include "Quellstay/You/PartnersListViewModel.h"

#include "Quellstay/Stores/SafeWallConfigStore.h"

#include "QSTShared/SharedStrings.h"

#include <QDesktopServices>

namespace qst {

PartnersListViewModel::PartnersListViewModel(
    SafeWallConfigStore& store, PartnersListStrings strings, UrlOpener openUrl, QObject* parent)
    : QObject(parent), store_(store), strings_(std::move(strings)), openUrl_(std::move(openUrl))
{
    if (!openUrl_) {
        openUrl_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
    connect(&store_, &SafeWallConfigStore::apListChanged, this, &PartnersListViewModel::rebuild);
    connect(&store_, &SafeWallConfigStore::safeWallConfigChanged, this, &PartnersListViewModel::rebuild);
    connect(&store_, &SafeWallConfigStore::isLoadingChanged, this, &PartnersListViewModel::changed);
    rebuild();
}

bool PartnersListViewModel::isLoading() const
{
    return store_.isLoading();
}

bool PartnersListViewModel::hasPrimaryPartner() const
{
    return store_.primaryPartner().has_value();
}

QString PartnersListViewModel::primaryPartnerName() const
{
    const auto primary = store_.primaryPartner();
    return primary ? QString::fromStdString(primary->partner.fullName) : QString();
}

void PartnersListViewModel::openWebsite()
{
    const QUrl url(QString::fromUtf8(SharedStrings::websiteURL.data(), qsizetype(SharedStrings::websiteURL.size())),
        QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
        openUrl_(url);
    }
}

void PartnersListViewModel::rebuild()
{
    const auto primary = store_.primaryPartner();
    others_.set(store_.apList(), primary ? std::optional<std::string>(primary->partner.id) : std::nullopt);
    emit changed();
}

} // namespace qst
