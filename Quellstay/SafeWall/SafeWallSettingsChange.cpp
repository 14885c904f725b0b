#include "Quellstay/SafeWall/SafeWallSettingsChange.h"

#include "Quellstay/SafeWall/SafeWallActionCatalog.h"
#include "Quellstay/Stores/SafeWallConfigStore.h"

#include "QSTRepository/Protection/SafeWallRepositoryProtocol.h"

namespace qst {

namespace {

QCoro::Task<void> runRecorded(SafeWallRepositoryProtocol& repository, SafeWallConfigStore& store, Json arguments)
{
    const SafeWallSettingsChange change = SafeWallSettingsChange::fromArguments(arguments);
    co_await SafeWallSettingsChange::run(repository, store, change);
}

} // namespace

SafeWallActionRecord SafeWallSettingsChange::record() const
{
    Json arguments = JsonWriter().put("unlockRule", unlockRule).put("waitTime", waitTime).take();
    return SafeWallActionRecord { std::string(kind), std::move(arguments) };
}

SafeWallSettingsChange SafeWallSettingsChange::fromArguments(const Json& arguments)
{
    SafeWallSettingsChange change;
    change.unlockRule = required<SafeWallConfig::UnlockRule>(arguments, "unlockRule");
    change.waitTime = optional<std::int64_t>(arguments, "waitTime");
    if (change.waitTime && *change.waitTime < 0) {
        throw JsonDecodeError("waitTime", "a wait time is never negative");
    }
    return change;
}

QCoro::Task<void> SafeWallSettingsChange::run(
    SafeWallRepositoryProtocol& repository, SafeWallConfigStore& store, SafeWallSettingsChange change)
{
    co_await repository.updateSafeWallConfig(change.unlockRule, change.waitTime, std::nullopt);
    co_await store.fetchConfig();
}

void SafeWallSettingsChange::registerIn(
    SafeWallActionCatalog& catalog, SafeWallRepositoryProtocol& repository, SafeWallConfigStore& store)
{
    catalog.add(std::string(kind),
        [&repository, &store](Json arguments) { return runRecorded(repository, store, std::move(arguments)); });
}

} // namespace qst
