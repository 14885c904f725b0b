#pragma once

#include "Quellstay/Blocker/SuggestionListModel.h"
#include "Quellstay/Stores/AppInfo.h"
#include "Quellstay/Stores/AppOrWebsiteSuggestionItem.h"

#include "QSTRepository/Protection/SituationEnum.h"
#include "QSTRepository/Protection/TimeframeEnum.h"
#include "QSTRepository/Protection/TriggerTimeInterval.h"
#include "QSTShared/Scheduler.h"
#include "QSTToolKit/Extensions/ErrorAlertPresenter.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <QtQml/qqmlregistration.h>
#include <string>
#include <vector>

namespace qst {

class AppsInfoStore;
class BlockerConfigStore;

// What the add-and-edit rule wizard has gathered: the kind of rule, the applications, websites
// and keywords chosen, when the rule applies, its condition and limits, the rule being edited,
// and the suggestions for what the user types. Suggestions follow the search texts half a second
// after the last keystroke (a text equal to the one last handled is dropped), lower-cased: for a
// search, first the website (the text, with ".com" when it has no dot; only a valid host name),
// then every installed application whose name begins with it; for a keyword search, the keyword.
//
// One instance per Blocker tab, restarted by reset(). Main thread only; the catalogue and the
// scheduler must outlive it.
class AddCustomRuleViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application and handed to the pages")
    Q_PROPERTY(
        int openAppMaxAttempts READ openAppMaxAttempts WRITE setOpenAppMaxAttempts NOTIFY openAppMaxAttemptsChanged)
    Q_PROPERTY(
        int totalMinutesAllowed READ totalMinutesAllowed WRITE setTotalMinutesAllowed NOTIFY totalMinutesAllowedChanged)
    Q_PROPERTY(bool hasTriggerTimeInterval READ hasTriggerTimeInterval NOTIFY triggerTimeIntervalChanged)
    Q_PROPERTY(
        QString keywordsSearchText READ keywordsSearchText WRITE setKeywordsSearchText NOTIFY keywordsSearchTextChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QAbstractItemModel* suggestionItems READ suggestionItemsModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel* keywordsSuggestionItems READ keywordsSuggestionItemsModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel* selectedItems READ selectedItemsModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel* selectedKeywordsItems READ selectedKeywordsItemsModel CONSTANT)
    Q_PROPERTY(qst::AddCustomRuleViewModel::CustomRuleType addCustomRuleType READ addCustomRuleType WRITE
            setAddCustomRuleType NOTIFY addCustomRuleTypeChanged)
    Q_PROPERTY(qst::AddCustomRuleViewModel::WhenToBlockType whenToBlockType READ whenToBlockType WRITE
            setWhenToBlockType NOTIFY whenToBlockTypeChanged)
    Q_PROPERTY(qst::AddCustomRuleViewModel::TriggerRyleType triggerType READ triggerType WRITE setTriggerType NOTIFY
            triggerTypeChanged)
    Q_PROPERTY(bool blockEverywhere READ blockEverywhere WRITE setBlockEverywhere NOTIFY blockEverywhereChanged)
    Q_PROPERTY(bool isDayTimePickerPresented READ isDayTimePickerPresented WRITE setIsDayTimePickerPresented NOTIFY
            isDayTimePickerPresentedChanged)
    Q_PROPERTY(bool isDurationPickerPresented READ isDurationPickerPresented WRITE setIsDurationPickerPresented NOTIFY
            isDurationPickerPresentedChanged)
    Q_PROPERTY(bool isNumberOfTimesPickerPresented READ isNumberOfTimesPickerPresented WRITE
            setIsNumberOfTimesPickerPresented NOTIFY isNumberOfTimesPickerPresentedChanged)
    Q_PROPERTY(qst::ErrorAlertPresenter* error READ errorAlert CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading WRITE setIsLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY triggerBlockIdPendingEditChanged)
    Q_PROPERTY(bool canProceed READ canProceed NOTIFY canProceedChanged)

public:
    enum class CustomRuleType { appOrWebsites, keywords };
    Q_ENUM(CustomRuleType)
    enum class WhenToBlockType { always, certainTimes };
    Q_ENUM(WhenToBlockType)
    enum class TriggerRyleType { access, stayTooLong, accessManyTimes };
    Q_ENUM(TriggerRyleType)

    static constexpr std::chrono::milliseconds searchDebounce { 500 };
    static constexpr const char* websiteImage = "SuggestionItemWeb";
    static constexpr const char* appImage = "SuggestionItemApp";
    static constexpr const char* keywordImage = "keywords-icon";
    static constexpr std::string_view ruleNotFoundMessage = "Unable to find custom rule to edit.";

    // The service's values of the wizard's choices, position for position, and back.
    static SituationEnum situation(TriggerRyleType type);
    static TimeframeEnum timeframe(WhenToBlockType type);
    static TriggerRyleType triggerType(SituationEnum situation);
    static WhenToBlockType whenToBlockType(TimeframeEnum timeframe);

    // The items the wizard builds.
    static AppOrWebsiteSuggestionItem websiteItem(std::string website);
    static AppOrWebsiteSuggestionItem appItem(AppInfo app);
    static AppOrWebsiteSuggestionItem keywordItem(std::string keyword);

    // Takes the catalogue's applications and loading flag now and on every change.
    AddCustomRuleViewModel(
        AppsInfoStore& appsInfoStore, Scheduler& scheduler = Scheduler::main(), QObject* parent = nullptr);
    ~AddCustomRuleViewModel() override;

    int openAppMaxAttempts() const { return openAppMaxAttempts_; }
    void setOpenAppMaxAttempts(int value);
    int totalMinutesAllowed() const { return totalMinutesAllowed_; }
    void setTotalMinutesAllowed(int value);
    const std::optional<TriggerTimeInterval>& triggerTimeInterval() const { return triggerTimeInterval_; }
    void setTriggerTimeInterval(std::optional<TriggerTimeInterval> interval);
    bool hasTriggerTimeInterval() const { return triggerTimeInterval_.has_value(); }
    const QString& keywordsSearchText() const { return keywordsSearchText_; }
    void setKeywordsSearchText(const QString& text);
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);

    const std::vector<AppOrWebsiteSuggestionItem>& suggestionItems() const { return suggestionItems_.items(); }
    const std::vector<AppOrWebsiteSuggestionItem>& keywordsSuggestionItems() const
    {
        return keywordsSuggestionItems_.items();
    }
    // The chosen items, in the order they were chosen, each once.
    const std::vector<AppOrWebsiteSuggestionItem>& selectedItems() const { return selectedItems_.items(); }
    const std::vector<AppOrWebsiteSuggestionItem>& selectedKeywordsItems() const
    {
        return selectedKeywordsItems_.items();
    }
    QAbstractItemModel* suggestionItemsModel() { return &suggestionItems_; }
    QAbstractItemModel* keywordsSuggestionItemsModel() { return &keywordsSuggestionItems_; }
    QAbstractItemModel* selectedItemsModel() { return &selectedItems_; }
    QAbstractItemModel* selectedKeywordsItemsModel() { return &selectedKeywordsItems_; }

    CustomRuleType addCustomRuleType() const { return addCustomRuleType_; }
    void setAddCustomRuleType(CustomRuleType type);
    WhenToBlockType whenToBlockType() const { return whenToBlockType_; }
    void setWhenToBlockType(WhenToBlockType type);
    TriggerRyleType triggerType() const { return triggerType_; }
    void setTriggerType(TriggerRyleType type);
    bool blockEverywhere() const { return blockEverywhere_; }
    void setBlockEverywhere(bool value);
    bool isDayTimePickerPresented() const { return isDayTimePickerPresented_; }
    void setIsDayTimePickerPresented(bool value);
    bool isDurationPickerPresented() const { return isDurationPickerPresented_; }
    void setIsDurationPickerPresented(bool value);
    bool isNumberOfTimesPickerPresented() const { return isNumberOfTimesPickerPresented_; }
    void setIsNumberOfTimesPickerPresented(bool value);
    ErrorAlertPresenter* errorAlert() { return &error_; }
    const std::optional<LocalizedAlertError>& error() const { return error_.error(); }
    bool isLoading() const { return isLoading_; }
    void setIsLoading(bool value);
    const std::optional<std::string>& triggerBlockIdPendingEdit() const { return triggerBlockIdPendingEdit_; }
    const std::optional<std::string>& wordTriggerBlockIdPendingEdit() const { return wordTriggerBlockIdPendingEdit_; }
    bool isEditing() const { return triggerBlockIdPendingEdit_.has_value(); }
    const std::vector<AppInfo>& apps() const { return apps_; }

    // Adds the item to the chosen ones, then empties the suggestions and the search text.
    void selectSuggestion(AppOrWebsiteSuggestionItem item);
    void selectKeywordSuggestion(AppOrWebsiteSuggestionItem item);
    // The same by row of the suggestion lists.
    Q_INVOKABLE void selectSuggestionAt(int row);
    Q_INVOKABLE void selectKeywordSuggestionAt(int row);
    // Return in the keyword field: the typed text, when it makes a keyword, is chosen at once, as
    // its suggestion would be. Returns whether there was typed text to take.
    Q_INVOKABLE bool takeTypedKeyword();
    // A chip's remove button.
    Q_INVOKABLE void removeSelectedItemAt(int row);
    Q_INVOKABLE void removeSelectedKeywordAt(int row);

    // Restores the wizard's defaults; keeps the rule type, the sheets, the error, the loading flag
    // and the catalogue.
    Q_INVOKABLE void reset();

    // Rebuild the suggestions for an already lower-cased text; the search pipelines call them.
    void updateSuggestions(const QString& text);
    void updateKeywordSuggestions(const QString& text);

    // Loads the rule `id` of the store for editing: every website and application it covers (an
    // application no longer installed is kept by its name), its condition, time frame, limits and
    // time window. Without an id nothing happens; an id the store does not hold sets the error.
    void loadRuleForEdit(const std::optional<std::string>& id, const BlockerConfigStore& store);

    // The name the edited rule keeps: its own while the first chosen item is still the rule's
    // first; none otherwise (the first item then names it) and when no rule is being edited.
    std::optional<std::string> editedRuleName() const;

    // Whether the app and website picker may go on.
    bool canProceed() const;

signals:
    void openAppMaxAttemptsChanged();
    void totalMinutesAllowedChanged();
    void triggerTimeIntervalChanged();
    void keywordsSearchTextChanged();
    void searchTextChanged();
    void addCustomRuleTypeChanged();
    void whenToBlockTypeChanged();
    void triggerTypeChanged();
    void blockEverywhereChanged();
    void isDayTimePickerPresentedChanged();
    void isDurationPickerPresentedChanged();
    void isNumberOfTimesPickerPresentedChanged();
    void isLoadingChanged();
    void triggerBlockIdPendingEditChanged();
    void canProceedChanged();

private:
    // One search text's quiet-time pipeline.
    struct Pipeline {
        Scheduler::Token pending = 0;
        std::optional<QString> lastPassed;
    };

    void schedule(Pipeline& pipeline, bool isKeywords);
    void pass(Pipeline& pipeline, const QString& text, bool isKeywords);
    void setTriggerBlockIdPendingEdit(std::optional<std::string> id);

    AppsInfoStore& appsInfoStore_;
    Scheduler& scheduler_;
    int openAppMaxAttempts_ = 1;
    int totalMinutesAllowed_ = 5;
    std::optional<TriggerTimeInterval> triggerTimeInterval_;
    QString keywordsSearchText_;
    QString searchText_;
    SuggestionListModel suggestionItems_;
    SuggestionListModel keywordsSuggestionItems_;
    SuggestionListModel selectedItems_;
    SuggestionListModel selectedKeywordsItems_;
    std::optional<AppOrWebsiteSuggestionItem> selectedSuggestion_;
    CustomRuleType addCustomRuleType_ = CustomRuleType::appOrWebsites;
    WhenToBlockType whenToBlockType_ = WhenToBlockType::always;
    TriggerRyleType triggerType_ = TriggerRyleType::access;
    bool blockEverywhere_ = false;
    bool isDayTimePickerPresented_ = false;
    bool isDurationPickerPresented_ = false;
    bool isNumberOfTimesPickerPresented_ = false;
    ErrorAlertPresenter error_;
    bool isLoading_ = false;
    std::optional<std::string> triggerBlockIdPendingEdit_;
    std::optional<std::string> wordTriggerBlockIdPendingEdit_;
    // The edited rule's name and the first item it was loaded with.
    std::optional<std::string> ruleNamePendingEdit_;
    std::optional<AppOrWebsiteSuggestionItem> firstItemPendingEdit_;
    std::vector<AppInfo> apps_;
    Pipeline searchPipeline_;
    Pipeline keywordsPipeline_;
};

} // namespace qst
