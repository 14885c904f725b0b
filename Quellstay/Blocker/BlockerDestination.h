#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

namespace qst {

// One page of the blocker tab's stack. Only the app and website picker carries a payload: the id
// of the rule being edited, absent while adding.
struct BlockerDestination {
    Q_GADGET

public:
    enum class Kind {
        blockerMainPage,
        addRulePage,
        selectAppsOrWebsitesPage,
        selectKeywordsPage,
        whenToBlockOrMonitorPage,
        triggerRuleTypePage,
    };
    Q_ENUM(Kind)

    Kind kind = Kind::blockerMainPage;
    std::optional<std::string> ruleId;

    friend bool operator==(const BlockerDestination&, const BlockerDestination&) = default;
};

// The kinds of page as the pages name them (BlockerDestination.Kind.selectKeywordsPage).
namespace BlockerDestinationQml {
Q_NAMESPACE
QML_NAMESPACE_EXTENDED(qst::BlockerDestination)
QML_NAMED_ELEMENT(BlockerDestination)
} // namespace BlockerDestinationQml

} // namespace qst
