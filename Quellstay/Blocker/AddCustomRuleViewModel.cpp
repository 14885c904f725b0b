#include "Quellstay/Blocker/AddCustomRuleViewModel.h"

#include "Quellstay/Blocker/RuleEntryValidation.h"
#include "Quellstay/SafeWall/SafeWallMessages.h"
#include "Quellstay/Stores/AppsInfoStore.h"
#include "Quellstay/Stores/BlockerConfigStore.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace qst {

SituationEnum AddCustomRuleViewModel::situation(TriggerRyleType type)
{
    switch (type) {
    case TriggerRyleType::access:
        return SituationEnum::openApps;
    case TriggerRyleType::stayTooLong:
        return SituationEnum::inAppsTooLong;
    case TriggerRyleType::accessManyTimes:
        return SituationEnum::openAppTooManyTimes;
    }
    return SituationEnum::openApps;
}

TimeframeEnum AddCustomRuleViewModel::timeframe(WhenToBlockType type)
{
    return type == WhenToBlockType::certainTimes ? TimeframeEnum::duringCertainTime : TimeframeEnum::anytime;
}

AddCustomRuleViewModel::TriggerRyleType AddCustomRuleViewModel::triggerType(SituationEnum situation)
{
    switch (situation) {
    case SituationEnum::openApps:
        return TriggerRyleType::access;
    case SituationEnum::inAppsTooLong:
        return TriggerRyleType::stayTooLong;
    case SituationEnum::openAppTooManyTimes:
        return TriggerRyleType::accessManyTimes;
    }
    return TriggerRyleType::access;
}

AddCustomRuleViewModel::WhenToBlockType AddCustomRuleViewModel::whenToBlockType(TimeframeEnum timeframe)
{
    return timeframe == TimeframeEnum::duringCertainTime ? WhenToBlockType::certainTimes : WhenToBlockType::always;
}

AppOrWebsiteSuggestionItem AddCustomRuleViewModel::websiteItem(std::string website)
{
    return { std::move(website), std::nullopt, std::nullopt, SuggestionTypeEnum::website(websiteImage) };
}

AppOrWebsiteSuggestionItem AddCustomRuleViewModel::appItem(AppInfo app)
{
    // An application with an icon of its own shows it; the others show the generic picture.
    std::string image = app.appIcon ? std::string() : std::string(appImage);
    return { std::nullopt, std::move(app), std::nullopt, SuggestionTypeEnum::app(std::move(image)) };
}

AppOrWebsiteSuggestionItem AddCustomRuleViewModel::keywordItem(std::string keyword)
{
    return { std::nullopt, std::nullopt, std::move(keyword), SuggestionTypeEnum::keyword(keywordImage) };
}

AddCustomRuleViewModel::AddCustomRuleViewModel(AppsInfoStore& appsInfoStore, Scheduler& scheduler, QObject* parent)
    : QObject(parent), appsInfoStore_(appsInfoStore), scheduler_(scheduler)
{
    connect(&selectedItems_, &SuggestionListModel::countChanged, this, &AddCustomRuleViewModel::canProceedChanged);
    // Each search pipeline starts with the current (empty) text.
    schedule(searchPipeline_, false);
    schedule(keywordsPipeline_, true);
    connect(&appsInfoStore_, &AppsInfoStore::installedAppsChanged, this,
        [this] { apps_ = appsInfoStore_.installedApps(); });
    connect(&appsInfoStore_, &AppsInfoStore::isLoadingChanged, this, &AddCustomRuleViewModel::setIsLoading);
    apps_ = appsInfoStore_.installedApps();
    setIsLoading(appsInfoStore_.isLoading());
}

AddCustomRuleViewModel::~AddCustomRuleViewModel()
{
    scheduler_.cancel(searchPipeline_.pending);
    scheduler_.cancel(keywordsPipeline_.pending);
}

// The search pipelines

void AddCustomRuleViewModel::schedule(Pipeline& pipeline, bool isKeywords)
{
    scheduler_.cancel(pipeline.pending);
    const QPointer<AddCustomRuleViewModel> self(this);
    pipeline.pending = scheduler_.schedule(searchDebounce, [self, &pipeline, isKeywords] {
        if (!self) {
            return;
        }
        pipeline.pending = 0;
        self->pass(pipeline, isKeywords ? self->keywordsSearchText_ : self->searchText_, isKeywords);
    });
}

void AddCustomRuleViewModel::pass(Pipeline& pipeline, const QString& text, bool isKeywords)
{
    if (pipeline.lastPassed == text) {
        return;
    }
    pipeline.lastPassed = text;
    if (isKeywords) {
        updateKeywordSuggestions(text.toLower());
    } else {
        updateSuggestions(text.toLower());
    }
}

void AddCustomRuleViewModel::updateSuggestions(const QString& text)
{
    if (text.isEmpty()) {
        suggestionItems_.replace({});
        return;
    }
    std::vector<AppOrWebsiteSuggestionItem> items;
    const QString websiteText = text.contains(QLatin1Char('.')) ? text : text + QStringLiteral(".com");
    if (std::optional<std::string> website = RuleEntryValidation::website(websiteText.toStdString())) {
        items.push_back(websiteItem(std::move(*website)));
    }
    const std::string prefix = text.toStdString();
    for (const AppInfo& app : apps_) {
        if (app.nameLower.starts_with(prefix)) {
            items.push_back(appItem(app));
        }
    }
    suggestionItems_.replace(std::move(items));
}

void AddCustomRuleViewModel::updateKeywordSuggestions(const QString& text)
{
    if (keywordsSearchText_.isEmpty()) {
        keywordsSuggestionItems_.replace({});
        return;
    }
    std::vector<AppOrWebsiteSuggestionItem> items;
    if (std::optional<std::string> keyword = RuleEntryValidation::keyword(text.toStdString())) {
        items.push_back(keywordItem(std::move(*keyword)));
    }
    keywordsSuggestionItems_.replace(std::move(items));
}

// Choosing

void AddCustomRuleViewModel::selectSuggestion(AppOrWebsiteSuggestionItem item)
{
    selectedItems_.insert(std::move(item));
    suggestionItems_.replace({});
    setSearchText(QString());
}

void AddCustomRuleViewModel::selectKeywordSuggestion(AppOrWebsiteSuggestionItem item)
{
    selectedKeywordsItems_.insert(std::move(item));
    keywordsSuggestionItems_.replace({});
    setKeywordsSearchText(QString());
}

void AddCustomRuleViewModel::selectSuggestionAt(int row)
{
    if (row >= 0 && row < suggestionItems_.count()) {
        selectSuggestion(suggestionItems_.items()[static_cast<std::size_t>(row)]);
    }
}

void AddCustomRuleViewModel::selectKeywordSuggestionAt(int row)
{
    if (row >= 0 && row < keywordsSuggestionItems_.count()) {
        selectKeywordSuggestion(keywordsSuggestionItems_.items()[static_cast<std::size_t>(row)]);
    }
}

bool AddCustomRuleViewModel::takeTypedKeyword()
{
    if (keywordsSearchText_.isEmpty()) {
        return false;
    }
    if (std::optional<std::string> keyword = RuleEntryValidation::keyword(keywordsSearchText_.toStdString())) {
        selectKeywordSuggestion(keywordItem(std::move(*keyword)));
    }
    return true;
}

void AddCustomRuleViewModel::removeSelectedItemAt(int row)
{
    selectedItems_.removeAt(row);
}

void AddCustomRuleViewModel::removeSelectedKeywordAt(int row)
{
    selectedKeywordsItems_.removeAt(row);
}

void AddCustomRuleViewModel::reset()
{
    setOpenAppMaxAttempts(1);
    setTotalMinutesAllowed(5);
    setTriggerTimeInterval(std::nullopt);
    setKeywordsSearchText(QString());
    setSearchText(QString());
    suggestionItems_.replace({});
    keywordsSuggestionItems_.replace({});
    selectedItems_.replace({});
    selectedKeywordsItems_.replace({});
    selectedSuggestion_.reset();
    setWhenToBlockType(WhenToBlockType::always);
    setTriggerType(TriggerRyleType::access);
    setBlockEverywhere(false);
    setTriggerBlockIdPendingEdit(std::nullopt);
    wordTriggerBlockIdPendingEdit_.reset();
    ruleNamePendingEdit_.reset();
    firstItemPendingEdit_.reset();
}

void AddCustomRuleViewModel::loadRuleForEdit(const std::optional<std::string>& id, const BlockerConfigStore& store)
{
    if (!id) {
        return;
    }
    selectedItems_.replace({});
    const auto& rules = store.customTriggers();
    const auto rule
        = std::find_if(rules.begin(), rules.end(), [&id](const TriggerBlockModel& r) { return r.id == *id; });
    if (rule == rules.end()) {
        error_.setError(SafeWallMessages::error(ruleNotFoundMessage));
        return;
    }
    setTriggerBlockIdPendingEdit(id);
    // The whole rule, so that saving it unchanged sends it back as it was.
    for (const std::string& site : rule->trigger.triggers.siteUrls) {
        selectedItems_.insert(websiteItem(site));
    }
    for (const std::string& name : rule->trigger.triggers.appNames) {
        if (name.empty()) {
            continue;
        }
        const std::string nameLower = QString::fromStdString(name).toLower().toStdString();
        const auto app = std::find_if(
            apps_.begin(), apps_.end(), [&nameLower](const AppInfo& a) { return a.nameLower == nameLower; });
        // An application that is not (or no longer) installed stays in the rule by its name.
        selectedItems_.insert(appItem(app != apps_.end() ? *app : AppInfo(std::string(), std::nullopt, name)));
    }
    ruleNamePendingEdit_ = rule->trigger.triggers.name;
    if (!selectedItems_.isEmpty()) {
        firstItemPendingEdit_ = selectedItems_.items().front();
    }
    setTriggerType(triggerType(rule->situation));
    setWhenToBlockType(whenToBlockType(rule->timeframe));
    if (rule->openedApp && rule->openedApp->maxAttempts > 0) {
        setOpenAppMaxAttempts(static_cast<int>(std::min<std::int64_t>(rule->openedApp->maxAttempts, 1'000'000)));
    }
    // A rule that does not act on time spent keeps its stored minutes (0 included); one that does
    // keeps the default when its minutes are unusable.
    if (rule->howLong > 0 || (rule->howLong == 0 && rule->situation != SituationEnum::inAppsTooLong)) {
        setTotalMinutesAllowed(static_cast<int>(std::min<std::int64_t>(rule->howLong, 1'000'000)));
    }
    if (rule->timeIntervals && !rule->timeIntervals->empty()) {
        setTriggerTimeInterval(rule->timeIntervals->front());
    }
}

std::optional<std::string> AddCustomRuleViewModel::editedRuleName() const
{
    if (!triggerBlockIdPendingEdit_ || !ruleNamePendingEdit_ || !firstItemPendingEdit_ || selectedItems_.isEmpty()
        || !(selectedItems_.items().front() == *firstItemPendingEdit_)) {
        return std::nullopt;
    }
    return ruleNamePendingEdit_;
}

bool AddCustomRuleViewModel::canProceed() const
{
    if (addCustomRuleType_ == CustomRuleType::appOrWebsites) {
        return !selectedItems_.isEmpty();
    }
    if (blockEverywhere_) {
        return true;
    }
    return std::any_of(selectedItems_.items().begin(), selectedItems_.items().end(), [](const auto& item) {
        return item.type.kind == SuggestionTypeEnum::Case::app || item.type.kind == SuggestionTypeEnum::Case::website;
    });
}

// Setters: every assignment is announced.

void AddCustomRuleViewModel::setOpenAppMaxAttempts(int value)
{
    openAppMaxAttempts_ = value;
    emit openAppMaxAttemptsChanged();
}

void AddCustomRuleViewModel::setTotalMinutesAllowed(int value)
{
    totalMinutesAllowed_ = value;
    emit totalMinutesAllowedChanged();
}

void AddCustomRuleViewModel::setTriggerTimeInterval(std::optional<TriggerTimeInterval> interval)
{
    triggerTimeInterval_ = std::move(interval);
    emit triggerTimeIntervalChanged();
}

void AddCustomRuleViewModel::setKeywordsSearchText(const QString& text)
{
    keywordsSearchText_ = text;
    emit keywordsSearchTextChanged();
    schedule(keywordsPipeline_, true);
}

void AddCustomRuleViewModel::setSearchText(const QString& text)
{
    searchText_ = text;
    emit searchTextChanged();
    schedule(searchPipeline_, false);
}

void AddCustomRuleViewModel::setAddCustomRuleType(CustomRuleType type)
{
    addCustomRuleType_ = type;
    emit addCustomRuleTypeChanged();
    emit canProceedChanged();
}

void AddCustomRuleViewModel::setWhenToBlockType(WhenToBlockType type)
{
    whenToBlockType_ = type;
    emit whenToBlockTypeChanged();
}

void AddCustomRuleViewModel::setTriggerType(TriggerRyleType type)
{
    triggerType_ = type;
    emit triggerTypeChanged();
}

void AddCustomRuleViewModel::setBlockEverywhere(bool value)
{
    blockEverywhere_ = value;
    emit blockEverywhereChanged();
    emit canProceedChanged();
}

void AddCustomRuleViewModel::setIsDayTimePickerPresented(bool value)
{
    isDayTimePickerPresented_ = value;
    emit isDayTimePickerPresentedChanged();
}

void AddCustomRuleViewModel::setIsDurationPickerPresented(bool value)
{
    isDurationPickerPresented_ = value;
    emit isDurationPickerPresentedChanged();
}

void AddCustomRuleViewModel::setIsNumberOfTimesPickerPresented(bool value)
{
    isNumberOfTimesPickerPresented_ = value;
    emit isNumberOfTimesPickerPresentedChanged();
}

void AddCustomRuleViewModel::setIsLoading(bool value)
{
    isLoading_ = value;
    emit isLoadingChanged();
}

void AddCustomRuleViewModel::setTriggerBlockIdPendingEdit(std::optional<std::string> id)
{
    triggerBlockIdPendingEdit_ = std::move(id);
    emit triggerBlockIdPendingEditChanged();
}

} // namespace qst
