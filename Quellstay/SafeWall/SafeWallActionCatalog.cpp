#include "Quellstay/SafeWall/SafeWallActionCatalog.h"

#include "QSTNetwork/SessionError.h"

#include <utility>

namespace qst {

void SafeWallActionCatalog::add(std::string kind, Runner runner)
{
    runners_[std::move(kind)] = std::move(runner);
}

bool SafeWallActionCatalog::contains(const std::string& kind) const
{
    return runners_.find(kind) != runners_.end();
}

QCoro::Task<void> SafeWallActionCatalog::run(SafeWallActionRecord record) const
{
    const auto found = runners_.find(record.kind);
    if (found == runners_.end()) {
        throw SessionError::genericError("Unknown guarded action \"" + record.kind + "\".");
    }
    // The copy lives in this frame until the runner's task has ended.
    const Runner runner = found->second;
    co_await runner(std::move(record.arguments));
}

SafeWallCoordinator::Mode SafeWallActionCatalog::timerMode(SafeWallConfig config, SafeWallActionRecord record) const
{
    auto action = [this, record] { return run(record); };
    return SafeWallCoordinator::Mode::timer(std::move(config), std::move(action), std::move(record));
}

} // namespace qst
