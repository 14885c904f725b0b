#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>

namespace qst {

// What a row of the Blocker tab's custom lists shows, shared by the rule rows and the word rows:
// a title, a description, the Block and Monitor switches with whether each can be used, and
// whether the row is expanded. Every assignment is announced, equal values included.
//
// The switches are written through setBlockToggle and setMonitorToggle (the two-way bindings of
// the row's switches): the new value is stored first, then the owner's reaction runs. Main thread
// only.
class RuleRowModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString rowId READ rowId CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString description READ description NOTIFY descriptionChanged)
    Q_PROPERTY(bool isBlocked READ isBlocked WRITE setBlockToggle NOTIFY isBlockedChanged)
    Q_PROPERTY(bool isBlockerEnabled READ isBlockerEnabled NOTIFY isBlockerEnabledChanged)
    Q_PROPERTY(bool isMonitored READ isMonitored WRITE setMonitorToggle NOTIFY isMonitoredChanged)
    Q_PROPERTY(bool isMonitorEnabled READ isMonitorEnabled NOTIFY isMonitorEnabledChanged)
    Q_PROPERTY(bool isExpanded READ isExpanded WRITE setIsExpanded NOTIFY isExpandedChanged)
    Q_PROPERTY(QString ruleId READ ruleId CONSTANT)
    Q_PROPERTY(QString ruleName READ ruleName CONSTANT)
    Q_PROPERTY(QString timerText READ timerText CONSTANT)

public:
    struct State {
        bool isBlocked = false;
        bool isBlockerEnabled = false;
        bool isMonitored = false;
        bool isMonitorEnabled = false;
    };

    // The row's identity in lists: new for every row.
    const QUuid& id() const { return id_; }
    QString rowId() const { return id_.toString(QUuid::WithoutBraces); }
    const QString& title() const { return title_; }
    const QString& description() const { return description_; }
    bool isBlocked() const { return state_.isBlocked; }
    bool isBlockerEnabled() const { return state_.isBlockerEnabled; }
    bool isMonitored() const { return state_.isMonitored; }
    bool isMonitorEnabled() const { return state_.isMonitorEnabled; }
    bool isExpanded() const { return isExpanded_; }
    void setIsExpanded(bool isExpanded);

    // The rule's (or word's) id and name, as the row's edit and delete buttons pass them on.
    virtual QString ruleId() const = 0;
    virtual QString ruleName() const = 0;
    // When the rule acts, the first line of the expanded row: "Timer: " and the rule's summary.
    virtual QString timerText() const = 0;

    // The switches' bindings: store the value, then tell the owner.
    Q_INVOKABLE void setBlockToggle(bool isBlocked);
    Q_INVOKABLE void setMonitorToggle(bool isMonitored);

    // Puts the switches back to `state` without telling the owner: the row shows the store's state
    // again after a change was refused or failed.
    void restore(const State& state);

signals:
    void titleChanged();
    void descriptionChanged();
    void isBlockedChanged();
    void isBlockerEnabledChanged();
    void isMonitoredChanged();
    void isMonitorEnabledChanged();
    void isExpandedChanged();

protected:
    // The owner's reaction to a switch of `row`, as the base class runs it.
    template <typename Row> static std::function<void()> reaction(Row* row, std::function<void(Row&)> toggle)
    {
        if (!toggle) {
            return {};
        }
        return [row, toggle = std::move(toggle)] { toggle(*row); };
    }

    RuleRowModel(QString title, QString description, State state, std::function<void()> onBlockToggle,
        std::function<void()> onMonitorToggle, QObject* parent);

private:
    QUuid id_ = QUuid::createUuid();
    std::function<void()> onBlockToggle_;
    std::function<void()> onMonitorToggle_;
    QString title_;
    QString description_;
    State state_;
    bool isExpanded_ = false;
};

} // namespace qst
