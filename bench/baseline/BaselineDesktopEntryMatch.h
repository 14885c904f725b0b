#pragma once

#include "QSTPlatform/linux/DesktopEntry.h"

#include <QString>

#include <optional>
#include <vector>

namespace qst::baseline {

// DesktopEntryIndex::match as it was before the index looked its entries up by key: every rule
// tried over every application entry in turn. Kept so that the benchmark prints both figures in
// one run. `byPrecedence` holds the application entries in the order of match().
std::optional<DesktopEntry> baselineMatch(const std::vector<DesktopEntry>& byPrecedence, const QString& instanceName,
    const QString& className, const QString& executable);

} // namespace qst::baseline
