#include "baseline/BaselineDesktopEntryMatch.h"

#include <QStringList>

#include <functional>

namespace qst::baseline {

std::optional<DesktopEntry> baselineMatch(const std::vector<DesktopEntry>& byPrecedence, const QString& instanceName,
    const QString& className, const QString& executable)
{
    using Test = std::function<bool(const DesktopEntry&)>;
    const auto equal = [](QString DesktopEntry::*field, const QString& name, Qt::CaseSensitivity cs) -> Test {
        return [field, name, cs](const DesktopEntry& entry) {
            const QString& value = entry.*field;
            return !value.isEmpty() && value.compare(name, cs) == 0;
        };
    };
    QStringList names;
    for (const QString& name : { className, instanceName }) {
        if (!name.isEmpty()) {
            names.append(name);
        }
    }
    std::vector<Test> tests;
    for (const QString& name : names) {
        tests.push_back(equal(&DesktopEntry::startupWMClass, name, Qt::CaseSensitive));
    }
    for (const QString& name : names) {
        tests.push_back(equal(&DesktopEntry::startupWMClass, name, Qt::CaseInsensitive));
        tests.push_back(equal(&DesktopEntry::id, name, Qt::CaseSensitive));
        tests.push_back(equal(&DesktopEntry::id, name, Qt::CaseInsensitive));
    }
    if (!executable.isEmpty()) {
        tests.push_back(equal(&DesktopEntry::executable, executable, Qt::CaseSensitive));
    }
    for (const Test& test : tests) {
        for (const DesktopEntry& entry : byPrecedence) {
            if (test(entry)) {
                return entry;
            }
        }
    }
    return std::nullopt;
}

} // namespace qst::baseline
