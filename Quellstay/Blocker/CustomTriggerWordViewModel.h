#pragma once

#include "Quellstay/Blocker/RuleRowModel.h"

#include "QSTRepository/Protection/CustomTriggerWordDataModel.h"

#include <functional>

namespace qst {

class BlockerConfigStore;

// The row of one custom trigger word: the word as title, no description, and the switches as
// the store's settings and the word's own switches make them when the row is built. A row is
// never refreshed: a new list of words makes new rows.
class CustomTriggerWordViewModel : public RuleRowModel {
    Q_OBJECT

public:
    using Toggle = std::function<void(CustomTriggerWordViewModel&)>;

    CustomTriggerWordViewModel(QString title, QString description, State state,
        CustomTriggerWordDataModel customTriggerWord, Toggle onBlockToggle, Toggle onMonitorToggle,
        QObject* parent = nullptr);

    const CustomTriggerWordDataModel& customTriggerWord() const { return customTriggerWord_; }

    // The word's own id and its text; a word acts all day.
    QString ruleId() const override;
    QString ruleName() const override;
    QString timerText() const override;

    // The switches of `word` under the given settings (as for a rule row).
    static State stateOf(const CustomTriggerWordDataModel& word, bool isBlockerActive, bool isMonitorActive);

    // The one builder of word rows.
    static CustomTriggerWordViewModel* makeCustomTriggerWordItem(const CustomTriggerWordDataModel& word,
        const BlockerConfigStore& store, Toggle onBlockToggle, Toggle onMonitorToggle, QObject* parent = nullptr);

private:
    CustomTriggerWordDataModel customTriggerWord_;
};

} // namespace qst
