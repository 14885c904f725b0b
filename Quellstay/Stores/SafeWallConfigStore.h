#pragma once

#include "QSTRepository/Account/AccountabilityPartnerNotification.h"
#include "QSTRepository/Account/UserRepositoryProtocol.h"
#include "QSTRepository/Protection/SafeWallConfig.h"
#include "QSTRepository/Protection/SafeWallRepositoryProtocol.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>
#include <vector>

namespace qst {

// The account's Safe Wall configuration and its accountability partners, as last fetched from
// the service. Every assignment of a property is announced, equal values included. No error
// leaves the store: a failed fetch is logged and the previous value stays.
//
// Main thread only. Overlapping fetches both run; the later result wins for each value, and the
// first to end clears isLoading.
class SafeWallConfigStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        std::vector<qst::AccountabilityPartnerNotification> apList READ apList WRITE setApList NOTIFY apListChanged)
    Q_PROPERTY(bool isLoading READ isLoading WRITE setIsLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<qst::SafeWallConfig> safeWallConfig READ safeWallConfig WRITE setSafeWallConfig NOTIFY
            safeWallConfigChanged)

public:
    // The partners come from the user repository, the configuration from the Safe Wall
    // repository (which also caches it in the preferences). Both must outlive the store.
    SafeWallConfigStore(UserRepositoryProtocol& userRepository, SafeWallRepositoryProtocol& safeWallRepository,
        QObject* parent = nullptr);

    const std::vector<AccountabilityPartnerNotification>& apList() const { return apList_; }
    void setApList(std::vector<AccountabilityPartnerNotification> apList);
    // True while fetchConfig runs.
    bool isLoading() const { return isLoading_; }
    void setIsLoading(bool isLoading);
    const std::optional<SafeWallConfig>& safeWallConfig() const { return safeWallConfig_; }
    void setSafeWallConfig(std::optional<SafeWallConfig> safeWallConfig);

    // The first partner of apList whose id is the configuration's primary partner; none without
    // a configuration, without a primary partner in it, or when no partner has that id.
    std::optional<AccountabilityPartnerNotification> primaryPartner() const;

    // Refreshes the configuration, then the partners, unless the service refused the session
    // meanwhile. Never fails.
    QCoro::Task<void> fetchConfig();
    // Refreshes the configuration only. Never fails; leaves isLoading alone. False when the
    // service refused the session.
    QCoro::Task<bool> fetchSafeWallConfig();

    // While no configuration is known and no fetch is under way, starts fetchConfig (in a task of
    // its own) and returns at once: whether it started one. The road of a configuration that did
    // not come at start, as the protection configuration's retry asks for it again.
    bool fetchIfUnknown();
    // A weakening change was asked for while no configuration is known, so no gate can open for
    // it: announces configurationMissed() (the window says so) and fetches the configuration
    // unless a fetch is under way.
    void configurationWanted();

signals:
    void apListChanged();
    void isLoadingChanged(bool isLoading);
    void safeWallConfigChanged();
    // A change was asked for without a configuration (configurationWanted).
    void configurationMissed();

private:
    UserRepositoryProtocol& userRepository_;
    SafeWallRepositoryProtocol& safeWallRepository_;
    std::vector<AccountabilityPartnerNotification> apList_;
    bool isLoading_ = false;
    std::optional<SafeWallConfig> safeWallConfig_;
};

} // namespace qst
