#pragma once

#include <QMetaType>
#include <QString>

namespace qst {

// A standard protection rule as its RuleRow shows it: the name in the row's header, the
// explanation under it while the row is expanded. QML reads it as rule.title and
// rule.description.
struct BlockMonitorRule {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString description MEMBER description)

public:
    QString title;
    QString description;

    friend bool operator==(const BlockMonitorRule&, const BlockMonitorRule&) = default;
};

} // namespace qst

Q_DECLARE_METATYPE(qst::BlockMonitorRule)
