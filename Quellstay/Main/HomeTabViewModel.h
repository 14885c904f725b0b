#pragma once

#include "QSTRepository/Protection/BlockerAndMonitorSettings.h"
#include "Quellstay/Main/ControlViewModel.h"
#include "Quellstay/Main/HomeTabStrings.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace qst {

class BlockerConfigStore;

// The home tab: how protected the user is, from the blocking (B) and monitoring (M) settings of
// the protection configuration, and the Blocker and Monitor cards that start, stop or reload
// them. It holds no data of its own but the two cards' open flags.
//
// Until the protection configuration is known (the service has answered for it, or the last run
// kept it), the level is `loading` and the cards say so: nothing is claimed, neither that the
// person is unprotected nor that a switch is off. Meanwhile, and while there is no configuration to
// show and one loads, the tab shows only a spinner with a line saying that protection waits for
// the service.
//
// When the service refuses the sign-in (the store's isSessionRefused), the level is `refused`: the
// status card says so, and offers "Sign in again" (the sign-in page). It says that protection goes
// on where a configuration is held (the cards show it), and no spinner claims that anything loads;
// with nothing known, the cards are not shown. Nothing is switched off and nobody is signed out.
//
// Once it follows the engine (setEngineObserving), it claims protection only while the engine
// observes: with blocking or monitoring switched on and the engine stopped (Accessibility off,
// or a start that did not take), the level is `stopped`, no card says "Active", and the tab
// offers the way back (restoreProtection: the permissions page). Main thread only.
class HomeTabViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The start-up coordinator makes the home tab's view model")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // The spinner stands in for the tab while the store loads and there is nothing to show yet:
    // a reload of a configuration on screen keeps it there (a slow service holds nobody back).
    Q_PROPERTY(bool showsSpinner READ showsSpinner NOTIFY showsSpinnerChanged)
    Q_PROPERTY(QString waitingText READ waitingText CONSTANT)
    Q_PROPERTY(Level level READ level NOTIFY statusChanged)
    // A name of the colour catalogue.
    Q_PROPERTY(QString tintColor READ tintColor NOTIFY statusChanged)
    Q_PROPERTY(QString imageName READ imageName NOTIFY statusChanged)
    Q_PROPERTY(QString title READ title NOTIFY statusChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY statusChanged)
    // The way back to protection, shown while the level is `stopped`.
    Q_PROPERTY(bool showsRestoreProtection READ showsRestoreProtection NOTIFY statusChanged)
    Q_PROPERTY(QString restoreProtectionTitle READ restoreProtectionTitle CONSTANT)
    // The way to a new sign-in, shown while the service refuses the session.
    Q_PROPERTY(bool showsSignInAgain READ showsSignInAgain NOTIFY statusChanged)
    Q_PROPERTY(QString signInAgainTitle READ signInAgainTitle CONSTANT)
    // The Blocker and Monitor cards; hidden while the service refuses the session and nothing is
    // known of the protection.
    Q_PROPERTY(bool showsCards READ showsCards NOTIFY statusChanged)
    Q_PROPERTY(qst::ControlViewModel* blockerCard READ blockerCard CONSTANT)
    Q_PROPERTY(qst::ControlViewModel* monitorCard READ monitorCard CONSTANT)

public:
    enum class Level { protectedLevel, partlyProtected, unprotected, stopped, loading, refused };
    Q_ENUM(Level)

    static constexpr const char* kWaitingForServiceText = "Protection starts as soon as Quellstay’s service answers.";

    // What the status card shows for a level.
    struct Status {
        Level level;
        QString tintColor;
        QString imageName;
        QString title;
        QString subtitle;
    };

    // What the cards' controls run: the Blocker tab's switches (a weakening change goes through
    // the Safe Wall there) and the reload of the configuration.
    struct Actions {
        std::function<void(bool on)> updateBlockerStatus;
        std::function<void(bool on)> updateMonitorStatus;
        std::function<QCoro::Task<void>()> fetchConfig;
    };

    // With a store, the tab follows its settings, whether they are known, and its loading flag.
    explicit HomeTabViewModel(
        BlockerConfigStore* store, Actions actions, HomeTabStrings strings = {}, QObject* parent = nullptr);

    static Level levelFor(const std::optional<BlockerAndMonitorSettings>& blocking,
        const std::optional<BlockerAndMonitorSettings>& monitoring);
    // With `engineObserving` given, blocking or monitoring switched on while the engine does
    // not observe is `stopped`; without it, the settings alone decide.
    static Status statusFor(const std::optional<BlockerAndMonitorSettings>& blocking,
        const std::optional<BlockerAndMonitorSettings>& monitoring, const HomeTabStrings& strings,
        std::optional<bool> engineObserving = std::nullopt);

    void setSettings(
        std::optional<BlockerAndMonitorSettings> blocking, std::optional<BlockerAndMonitorSettings> monitoring);
    // Whether the settings are known (true until said otherwise); unknown, the level is `loading`.
    void setConfigurationKnown(bool known);
    bool isConfigurationKnown() const { return known_; }
    // Whether the service refuses the session (false until said otherwise).
    void setSessionRefused(bool refused);
    bool isSessionRefused() const { return refused_; }
    // What the engine does now; from the first call on the tab follows it.
    void setEngineObserving(bool observing);
    // What the way back runs (the shell opens the permissions page, or restarts observation when
    // Accessibility is granted).
    void setRestoreProtectionAction(std::function<void()> action) { restoreProtection_ = std::move(action); }
    // What "Sign in again" runs (the shell shows the sign-in page).
    void setSignInAgainAction(std::function<void()> action) { signInAgain_ = std::move(action); }
    bool isLoading() const { return isLoading_; }
    void setLoading(bool loading);
    bool showsSpinner() const { return !refused_ && (!known_ || (isLoading_ && !hasSettings_)); }
    QString waitingText() const { return QString::fromUtf8(kWaitingForServiceText); }

    Level level() const { return status_.level; }
    QString tintColor() const { return status_.tintColor; }
    QString imageName() const { return status_.imageName; }
    QString title() const { return status_.title; }
    QString subtitle() const { return status_.subtitle; }
    bool showsRestoreProtection() const { return status_.level == Level::stopped; }
    QString restoreProtectionTitle() const { return strings_.restoreProtectionTitle; }
    bool showsSignInAgain() const { return status_.level == Level::refused; }
    QString signInAgainTitle() const { return strings_.signInAgainTitle; }
    bool showsCards() const { return known_ || !refused_; }
    ControlViewModel* blockerCard() { return &blockerCard_; }
    ControlViewModel* monitorCard() { return &monitorCard_; }

    // The way back; nothing unless the level is `stopped`.
    Q_INVOKABLE void restoreProtection();
    // The way to a new sign-in; nothing unless the level is `refused`.
    Q_INVOKABLE void signInAgain();

signals:
    void isLoadingChanged();
    void statusChanged();
    void showsSpinnerChanged();

private:
    void update();
    // Runs `change`, announcing the spinner's change.
    void changeState(const std::function<void()>& change);
    void retry();
    QCoro::Task<void> fetchConfig();

    Actions actions_;
    HomeTabStrings strings_;
    ControlViewModel blockerCard_;
    ControlViewModel monitorCard_;
    Status status_;
    bool isLoading_ = false;
    bool known_ = true;
    bool refused_ = false;
    // Blocking or monitoring settings are held (from a fetch, or kept from the last run).
    bool hasSettings_ = false;
    std::optional<BlockerAndMonitorSettings> blocking_;
    std::optional<BlockerAndMonitorSettings> monitoring_;
    // None until the tab follows the engine.
    std::optional<bool> engineObserving_;
    std::function<void()> restoreProtection_;
    std::function<void()> signInAgain_;
};

} // namespace qst
