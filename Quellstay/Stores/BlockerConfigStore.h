#pragma once

#include "QSTRepository/Protection/BlockerAndMonitorSettings.h"
#include "QSTRepository/Protection/BlockerRepositoryProtocol.h"
#include "QSTRepository/Protection/CustomTriggerWordDataModel.h"
#include "QSTRepository/Protection/CustomTriggerWordsModel.h"
#include "QSTRepository/Protection/InterventionModel.h"
#include "QSTRepository/Protection/SafeWallApprovalRequest.h"
#include "QSTRepository/Protection/SituationEnum.h"
#include "QSTRepository/Protection/TimeframeEnum.h"
#include "QSTRepository/Protection/TriggerBlockerConfig.h"
#include "QSTRepository/Protection/TriggerBlockModel.h"
#include "QSTRepository/Protection/TriggerBlocksRepositoryProtocol.h"
#include "QSTRepository/Protection/TriggerTimeInterval.h"
#include "QSTRepository/Protection/WordModel.h"
#include "QSTShared/RetryBackoff.h"
#include "QSTShared/Scheduler.h"
#include "QSTShared/SharedList.h"
#include "Quellstay/Stores/AppOrWebsiteSuggestionItem.h"
#include "Quellstay/Stores/KeptProtectionConfig.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qst {

class SessionState;

// The account's protection configuration as last fetched from the service: the blocker
// configuration, the custom rules, the default trigger words, the safe words, the custom trigger
// words and the interventions; with the operations that change protection on the service and
// then bring the store up to date, and those that create custom rules.
//
// Every assignment of a property is announced, equal values included. What protection runs on (the
// configuration, the custom rules, the default trigger words, the safe words and the custom
// trigger words) is announced once more, as a whole, by protectionChanged: once per operation that
// assigned any of it, after its last assignment, so that a refresh or a creation that assigns
// several of them is one change. An operation holds back only its own announcement: whatever is
// assigned while it waits is announced at once. A refresh fetches all its parts first and
// assigns them together at its end. With a kept configuration attached, every refresh that
// fetched something keeps the rules, words and switches on disk, so that the next launch can
// protect before the service answers (restoreKeptConfiguration, which reads the file on a worker
// thread and assigns what it found here, in one step). Main thread only; operations may
// interleave at their waits, and the last write of a property wins. `isLoading` is one flag, not
// a count: the first operation to end clears it.
//
// Until the service has answered for the configuration (or the kept file gave one), nothing is
// known of it: isConfigurationKnown says so, so that no screen takes the empty store for protection
// switched off. With a retry scheduler, a refresh whose configuration fetch failed or got no answer
// is tried again by itself, 2 s later, then twice as long after each failure, up to a minute,
// until the configuration arrives (RetryBackoff). While the service refuses the session (the
// session state's, isSessionRefused), asking again with the same sign-in gets the same answer: no
// retry waits, and a refresh stops at the first step that finds the session refused, so that a
// refresh that the person asks for tries the configuration once (and, when it comes after all, the
// service takes the session again). What the store holds stays: a refused session switches no
// protection off.
class BlockerConfigStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading WRITE setIsLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isConfigurationKnown READ isConfigurationKnown NOTIFY configurationKnownChanged)
    Q_PROPERTY(bool isSessionRefused READ isSessionRefused NOTIFY sessionRefusedChanged)
    Q_PROPERTY(std::optional<qst::TriggerBlockerConfig> blockerConfig READ blockerConfig WRITE setBlockerConfig NOTIFY
            blockerConfigChanged)
    Q_PROPERTY(std::vector<qst::TriggerBlockModel> customTriggers READ customTriggers WRITE writeCustomTriggers NOTIFY
            customTriggersChanged)
    Q_PROPERTY(
        std::vector<qst::WordModel> blockedWords READ blockedWords WRITE writeBlockedWords NOTIFY blockedWordsChanged)
    Q_PROPERTY(std::vector<qst::WordModel> safeWords READ safeWords WRITE writeSafeWords NOTIFY safeWordsChanged)
    Q_PROPERTY(std::vector<qst::CustomTriggerWordDataModel> customTriggerWords READ customTriggerWords WRITE
            writeCustomTriggerWords NOTIFY customTriggerWordsChanged)
    Q_PROPERTY(std::optional<qst::CustomTriggerWordsModel> customTriggerWordsModel READ customTriggerWordsModel WRITE
            setCustomTriggerWordsModel NOTIFY customTriggerWordsModelChanged)
    Q_PROPERTY(std::vector<qst::InterventionModel> interventions READ interventions WRITE setInterventions NOTIFY
            interventionsChanged)

public:
    class Change;

    // Holds protectionChanged back while it lives, for assignments made in one go: whatever is
    // assigned meanwhile is announced once, when the last open group ends, or becomes part of
    // `into` when that is given. Never held across a wait, where it would hold back whatever
    // anyone assigns meanwhile (a log-out's emptying too): a change that waits is a Change.
    class ChangeGroup {
    public:
        explicit ChangeGroup(BlockerConfigStore& store, Change* into = nullptr);
        ~ChangeGroup();
        ChangeGroup(const ChangeGroup&) = delete;
        ChangeGroup& operator=(const ChangeGroup&) = delete;

    private:
        BlockerConfigStore& store_;
        Change* into_;
    };

    // One change that takes several operations with waits between them (a state read and a
    // switch, a creation and its refresh): what the operations given it assign is announced once,
    // when it ends, and not before; whatever else is assigned meanwhile is announced at once. A
    // reset after its last assignment announced the emptied store, and it then announces nothing.
    // A coroutine may hold it across its waits; the store must outlive it.
    class Change {
    public:
        explicit Change(BlockerConfigStore& store) : store_(store) { }
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        friend class BlockerConfigStore;
        BlockerConfigStore& store_;
        bool assigned_ = false;
        std::uint64_t resetsAtAssignment_ = 0;
    };

    // Which protection a deactivation request is for. Both blocking cases send the same request.
    enum class Protection { blockingOn, blockingOff, monitoring };

    // The message of the error with which rule creation fails when the service offers no
    // intervention with a blank screen.
    static constexpr const char* kMissingInterventionMessage
        = "Unable to attach intervention model to the custom rule.";

    static constexpr std::chrono::milliseconds kFirstRetryDelay = RetryBackoff::kFirstDelay;
    static constexpr std::chrono::milliseconds kMaximumRetryDelay = RetryBackoff::kMaximumDelay;

    // How the kept file is read off the main thread. What the read throws is logged, and the read
    // restores nothing.
    using KeptReader = std::function<QFuture<KeptProtectionConfig::Read>(const KeptProtectionConfig&)>;

    // The repositories must outlive the store. The kept file is read with its readInBackground().
    BlockerConfigStore(BlockerRepositoryProtocol& blockerRepository,
        TriggerBlocksRepositoryProtocol& triggersRepository, QObject* parent = nullptr);
    // The same, reading the kept file with `readKept` (none: its readInBackground()).
    BlockerConfigStore(BlockerRepositoryProtocol& blockerRepository,
        TriggerBlocksRepositoryProtocol& triggersRepository, KeptReader readKept, QObject* parent = nullptr);
    ~BlockerConfigStore() override;

    // Whether a configuration (or the service's word that there is none) has been assigned since
    // the store was made or last reset: fetched, restored from the kept file, or set.
    bool isConfigurationKnown() const { return configurationKnown_; }
    // Whether the service refuses the session (the session state's; false without one). No retry
    // waits meanwhile.
    bool isSessionRefused() const;
    // The state of the session whose refusal holds the store's fetches (not owned; none: never refused).
    void setSessionState(SessionState* session);

    // Where the retries of a failed configuration fetch wait (not owned; none: no retry).
    void setRetryScheduler(Scheduler* scheduler);
    bool isRetryScheduled() const { return retryToken_ != 0; }
    // How long the next retry will wait after a failure.
    std::chrono::milliseconds nextRetryDelay() const { return retryBackoff_.nextDelay(); }
    // Why the configuration fetch of the last refresh to end failed; none when it got its answer.
    std::exception_ptr configurationFetchFailure() const { return configFailure_; }

    bool isLoading() const { return isLoading_; }
    void setIsLoading(bool isLoading);
    // Absent when the service holds none for the account.
    const std::optional<TriggerBlockerConfig>& blockerConfig() const { return blockerConfig_; }
    void setBlockerConfig(std::optional<TriggerBlockerConfig> blockerConfig);
    // The rules and word lists are each held once: the engine runs on the same lists (the
    // shared* forms), never on copies. A list assigned that equals the one held is not taken: the
    // held one stays (and stays shared); the assignment is announced all the same.
    const std::vector<TriggerBlockModel>& customTriggers() const { return customTriggers_.items(); }
    const SharedList<TriggerBlockModel>& sharedCustomTriggers() const { return customTriggers_; }
    void setCustomTriggers(SharedList<TriggerBlockModel> customTriggers);
    const std::vector<WordModel>& blockedWords() const { return blockedWords_.items(); }
    const SharedList<WordModel>& sharedBlockedWords() const { return blockedWords_; }
    void setBlockedWords(SharedList<WordModel> blockedWords);
    const std::vector<WordModel>& safeWords() const { return safeWords_.items(); }
    const SharedList<WordModel>& sharedSafeWords() const { return safeWords_; }
    void setSafeWords(SharedList<WordModel> safeWords);
    const std::vector<CustomTriggerWordDataModel>& customTriggerWords() const { return customTriggerWords_.items(); }
    const SharedList<CustomTriggerWordDataModel>& sharedCustomTriggerWords() const { return customTriggerWords_; }
    void setCustomTriggerWords(SharedList<CustomTriggerWordDataModel> customTriggerWords);
    // The words document as fetched, its words included (a copy of them: for callers that only
    // need to address the document, customTriggerWordsDocumentId is the cheap form).
    std::optional<CustomTriggerWordsModel> customTriggerWordsModel() const;
    std::optional<std::string> customTriggerWordsDocumentId() const;
    void setCustomTriggerWordsModel(std::optional<CustomTriggerWordsModel> customTriggerWordsModel);
    const std::vector<InterventionModel>& interventions() const { return interventions_; }
    void setInterventions(std::vector<InterventionModel> interventions);

    // The kept configuration that refreshes write and restoreKeptConfiguration reads (not owned;
    // none: nothing is kept).
    void setKeptConfiguration(KeptProtectionConfig* kept) { kept_ = kept; }
    // Starts reading the kept configuration off the main thread, and returns at once; false, with
    // nothing started, when nothing is kept or a read is under way. Once the file is read, its
    // configuration, rules and words are assigned here in one step (announcing each, and
    // protectionChanged once), except those assigned meanwhile, which are fresher; a file that
    // can't be used is set aside. A refresh that ends meanwhile keeps what it fetched on disk
    // only then, beside what was read. keptConfigurationRead tells the end of every read started,
    // abandoned ones included; a reset or abandonKeptConfiguration meanwhile makes the read
    // assign nothing.
    bool restoreKeptConfiguration();
    bool isRestoringKeptConfiguration() const { return keptRead_.has_value(); }
    // The read under way assigns nothing (and sets nothing aside); a refresh it held back keeps
    // what it fetched now.
    void abandonKeptConfiguration();

    // Fetches the configuration, then the custom rules, default trigger words, safe words, custom
    // trigger words and interventions, in this order, and assigns what it fetched in one step at
    // the end (in the same order), announcing it once, or as part of `change` when given. Never
    // fails: a part whose fetch fails is logged and keeps its previous value. That holds for the
    // configuration too, so a network failure never switches protection off; a configuration that
    // the service answers is absent does replace the previous one. After a reset that came while
    // it waited, it assigns and keeps nothing.
    QCoro::Task<void> fetchConfig(Change* change = nullptr);
    // fetchConfig, then fails with the error of its configuration fetch when that failed (a
    // refresh that a person asked for, and that must say so).
    QCoro::Task<void> refreshConfig();

    // The state of blocking and of monitoring, derived from the configuration at each call;
    // absent without a configuration.
    std::optional<BlockerAndMonitorSettings> blockingSettings() const;
    std::optional<BlockerAndMonitorSettings> monitoringSettings() const;

    // Switches the standard rule of the default trigger words for blocking, then for monitoring
    // (each only when given), then refreshes. Fails with the service's error; a failed request
    // skips what follows it.
    QCoro::Task<void> updateDefaultTriggerWords(std::optional<bool> blocking, std::optional<bool> monitoring,
        std::optional<SafeWallApprovalRequest> approvalRequest);
    // Sends the deactivation of a protection, then refreshes (as part of `change` when given).
    // Fails with the service's error.
    QCoro::Task<void> deactivateProtection(
        Protection protection, std::optional<SafeWallApprovalRequest> approvalRequest, Change* change = nullptr);
    // Deletes custom trigger words on the service, then refreshes. Fails with the service's error.
    QCoro::Task<void> deleteCustomWord(
        std::vector<std::string> words, std::optional<SafeWallApprovalRequest> approvalRequest);
    // Deletes a custom rule on the service, then refreshes. Fails with the service's error.
    QCoro::Task<void> deleteTriggerBlock(
        std::string triggerBlockId, std::optional<SafeWallApprovalRequest> approvalRequest);

    // Creates one application or website rule per suggestion, one after the other: each is
    // created, gets the standard intervention (the first whose template shows a blank screen),
    // has its blocking and monitoring set from the current global switches, and is appended to
    // customTriggers. Fails with the service's error when a creation or an attachment fails (later
    // suggestions are then not sent), and with kMissingInterventionMessage when there is no
    // standard intervention. When only switching a rule's blocking and monitoring fails, the
    // remaining rules are still created, and the operation then fails with a SessionError naming
    // the rules that are not enforced. The rules appended are announced once, at the end (or as
    // part of `change` when given).
    QCoro::Task<void> addCustomTriggers(std::vector<AppOrWebsiteSuggestionItem> triggerInfo, SituationEnum situation,
        TimeframeEnum timeFrame, std::int64_t openAppMaxAttempts, std::int64_t howLong,
        std::vector<TriggerTimeInterval> intervals, Change* change = nullptr);

    // Creates one keyword rule per keyword, watched in `apps` (everywhere when empty), gives each
    // created word the standard intervention and sets its blocking and monitoring. Changes no
    // list of the store. Fails with the service's error when adding the words fails, with
    // kMissingInterventionMessage when there is no standard intervention, and with a SessionError
    // naming the words that are not enforced when attaching or switching some of them failed.
    // `situation` and `timeFrame` do not apply to keyword rules and are not used.
    QCoro::Task<void> addCustomKeywordTriggers(std::vector<std::string> keywords,
        std::vector<AppOrWebsiteSuggestionItem> apps, SituationEnum situation, TimeframeEnum timeFrame);

    // Empties the store (log-out): nothing is known any more and no retry waits. Leaves
    // isLoading alone; a refresh still under way assigns nothing more and keeps nothing on disk.
    void reset();

signals:
    void isLoadingChanged(bool isLoading);
    void configurationKnownChanged();
    void sessionRefusedChanged();
    void blockerConfigChanged();
    void customTriggersChanged();
    void blockedWordsChanged();
    void safeWordsChanged();
    void customTriggerWordsChanged();
    void customTriggerWordsModelChanged();
    void interventionsChanged();
    // The configuration, the rules or the words changed (see the class comment). Outside any
    // operation or group every assignment of one of them announces it at once.
    void protectionChanged();
    // A read of the kept configuration ended: `restored` when it assigned some of it.
    void keptConfigurationRead(bool restored);
    // A retry of the configuration fell due (it refreshes unless a refresh is under way): what
    // comes from the same answer of the service is asked for again with it.
    void retryDue();

private:
    // The writers of the published lists by name (the meta-object's), which take the vector over.
    void writeCustomTriggers(std::vector<TriggerBlockModel> customTriggers);
    void writeBlockedWords(std::vector<WordModel> blockedWords);
    void writeSafeWords(std::vector<WordModel> safeWords);
    void writeCustomTriggerWords(std::vector<CustomTriggerWordDataModel> customTriggerWords);

    // An assignment of what protection runs on: announced now, or when the open groups end.
    void protectionAssigned();
    void endChangeGroup(Change* into);
    void markAssigned(Change& change);

    void assignBlockerConfig(std::optional<TriggerBlockerConfig> blockerConfig, bool known);
    void sessionRefusalChanged(bool refused);
    void scheduleRetry();
    void cancelRetry();

    QCoro::Task<InterventionModel> chooseIntervention();
    std::optional<bool> blockingFlag() const;
    std::optional<bool> monitoringFlag() const;

    KeptProtectionConfig::Snapshot snapshot() const;

    // The parts of what protection runs on, as a read of the kept file tells which were assigned
    // while it ran.
    enum Part : unsigned {
        configPart = 1,
        rulesPart = 2,
        blockedWordsPart = 4,
        safeWordsPart = 8,
        customWordsPart = 16,
    };
    void noteAssigned(Part part);
    void keptConfigurationFound(std::uint64_t read, KeptProtectionConfig::Read found);
    // Ends the read under way without assigning; true when a refresh waits to keep its fetch.
    bool endKeptRead();

    BlockerRepositoryProtocol& blockerRepository_;
    TriggerBlocksRepositoryProtocol& triggersRepository_;
    bool isLoading_ = false;
    std::optional<TriggerBlockerConfig> blockerConfig_;
    bool configurationKnown_ = false;
    std::exception_ptr configFailure_;
    SessionState* session_ = nullptr;
    Scheduler* retryScheduler_ = nullptr;
    Scheduler::Token retryToken_ = 0;
    RetryBackoff retryBackoff_;
    // Counts a refresh as under way while it lives, in the session it began in: a reset forgets
    // the refreshes of the last session, whose end schedules nothing.
    class FetchUnderWay;
    // Refreshes of this session under way: a retry that falls due meanwhile leaves it to them.
    int fetchesUnderWay_ = 0;
    // The words document without its words, which it shares with customTriggerWords_ when both
    // come from one fetch.
    struct CustomWordsDocument {
        std::string id;
        std::string user;
        SharedList<CustomTriggerWordDataModel> words;
    };
    void setCustomWordsDocument(std::optional<CustomWordsDocument> document);

    SharedList<TriggerBlockModel> customTriggers_;
    SharedList<WordModel> blockedWords_;
    SharedList<WordModel> safeWords_;
    SharedList<CustomTriggerWordDataModel> customTriggerWords_;
    std::optional<CustomWordsDocument> customTriggerWordsModel_;
    std::vector<InterventionModel> interventions_;
    KeptProtectionConfig* kept_ = nullptr;
    KeptReader keptReader_;
    // The read of the kept file under way: its number, the parts assigned since it began, and
    // whether a refresh waits for it to keep what it fetched.
    struct KeptRead {
        std::uint64_t number = 0;
        unsigned assigned = 0;
        bool keepWhenRead = false;
    };
    std::optional<KeptRead> keptRead_;
    std::uint64_t keptReads_ = 0;
    // Counts resets, so that a refresh that a log-out overtook writes nothing.
    std::uint64_t resets_ = 0;
    // The change groups open, and whether they hold back an announcement.
    int openChangeGroups_ = 0;
    bool protectionChangePending_ = false;
};

} // namespace qst
