#pragma once

#include "Quellstay/SafeWall/SafeWallActionRecord.h"
#include "Quellstay/SafeWall/SafeWallCoordinator.h"

#include "QSTRepository/Protection/SafeWallConfig.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <string>

namespace qst {

// The guarded actions that can be described as data, by kind: for each, the runner that makes
// its service call from the recorded arguments. The start-up code registers every kind before
// the pending waits of an earlier run are resumed; the guarding view models build their timer
// modes through it, so that the action run now and the one run after a restart are the same.
//
// Main thread only. A runner must check its arguments (they come back from a file) and fail with
// a clear error when they do not fit.
class SafeWallActionCatalog {
public:
    using Runner = std::function<QCoro::Task<void>(Json arguments)>;

    // Registers (or replaces) the runner of `kind`.
    void add(std::string kind, Runner runner);
    bool contains(const std::string& kind) const;

    // Runs the record's action; fails with a SessionError when its kind is not registered, and
    // otherwise with the runner's own error.
    QCoro::Task<void> run(SafeWallActionRecord record) const;

    // A timer mode whose action runs `record` through this catalog and which carries the record,
    // so that its wait is kept across restarts. The catalog must outlive the mode.
    SafeWallCoordinator::Mode timerMode(SafeWallConfig config, SafeWallActionRecord record) const;

private:
    std::map<std::string, Runner> runners_;
};

} // namespace qst
