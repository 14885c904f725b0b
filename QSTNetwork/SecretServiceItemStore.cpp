// libsecret (GLib) first: Qt's keyword macros would clash with its headers.
#include <libsecret/secret.h>

#include "QSTNetwork/SecretServiceItemStore.h"

#include "QSTShared/Log.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace qst {

namespace {

const SecretSchema* schema()
{
    static const SecretSchema value = [] {
        SecretSchema created {};
        created.name = SecretServiceItemStore::kSchemaName.data();
        created.flags = SECRET_SCHEMA_NONE;
        created.attributes[0] = { "service", SECRET_SCHEMA_ATTRIBUTE_STRING };
        created.attributes[1] = { "account", SECRET_SCHEMA_ATTRIBUTE_STRING };
        created.attributes[2] = { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING };
        return created;
    }();
    return &value;
}

struct ErrorGuard {
    GError* error = nullptr;
    ~ErrorGuard()
    {
        if (error) {
            g_error_free(error);
        }
    }
    std::string message() const { return error && error->message ? error->message : "unknown error"; }
};

// One call to the secret service, shared by the caller and the thread that makes it: whichever
// finishes last lets it go.
struct Call {
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    bool givenUp = false;
    // What the thread found.
    bool succeeded = false;
    bool found = false;
    QByteArray data;
    std::string error;
};

// The given-up calls still waiting for their answer. Never destroyed: a thread may finish while
// the process exits.
struct Unanswered {
    std::mutex mutex;
    int calls = 0;
};

Unanswered& unanswered()
{
    static auto* value = new Unanswered;
    return *value;
}

GHashTable* attributes(const std::string& itemService, const std::string& account)
{
    return secret_attributes_build(schema(), "service", itemService.c_str(), "account", account.c_str(), nullptr);
}

// Runs `work` on a thread of its own and waits for it at most kAnswerBound. What went wrong when
// the call was given up (or refused at once, while an earlier given-up call is still
// unanswered); none when `work` has finished, its results then being the caller's to read.
std::optional<std::string> runBounded(const std::shared_ptr<Call>& call, std::function<void(Call&)> work)
{
    Unanswered& registry = unanswered();
    {
        const std::lock_guard lock(registry.mutex);
        if (registry.calls > 0) {
            return "the secret service has not answered an earlier call yet";
        }
    }
    std::thread([call, work = std::move(work)] {
        work(*call);
        const std::lock_guard lock(call->mutex);
        call->finished = true;
        if (call->givenUp) {
            Unanswered& registry = unanswered();
            const std::lock_guard registryLock(registry.mutex);
            --registry.calls;
        }
        call->finishedChanged.notify_all();
    }).detach();

    std::unique_lock lock(call->mutex);
    if (call->finishedChanged.wait_for(
            lock, SecretServiceItemStore::kAnswerBound, [&call] { return call->finished; })) {
        return std::nullopt;
    }
    call->givenUp = true;
    const std::lock_guard registryLock(registry.mutex);
    ++registry.calls;
    return "no answer within " + std::to_string(SecretServiceItemStore::kAnswerBound.count()) + " ms";
}

void logFailure(const char* action, const std::string& service, const std::string& account, const std::string& why)
{
    QST_LOG_ERROR("🔑 Keychain unavailable: could not {} the item \"{}\" of \"{}\" in the Secret Service: {}", action,
        account, service, why);
}

} // namespace

SecretServiceItemStore::SecretServiceItemStore(
    std::string service, std::string keyPrefix, std::optional<std::string> accessGroup)
    : KeychainItemStore(std::move(keyPrefix), accessGroup),
      service_(std::move(service)),
      itemService_(accessGroup ? *accessGroup : service_)
{
}

std::unique_ptr<KeychainItemStore> SecretServiceItemStore::withAccessGroup(std::optional<std::string> accessGroup) const
{
    return std::make_unique<SecretServiceItemStore>(service_, keyPrefix(), std::move(accessGroup));
}

int SecretServiceItemStore::unansweredCalls()
{
    Unanswered& registry = unanswered();
    const std::lock_guard lock(registry.mutex);
    return registry.calls;
}

bool SecretServiceItemStore::writeItem(const std::string& account, const QByteArray& data)
{
    auto call = std::make_shared<Call>();
    const std::string itemService = itemService_;
    const std::optional<std::string> givenUp = runBounded(call, [itemService, account, data](Call& result) {
        ErrorGuard error;
        const std::string label = itemService + ": " + account;
        SecretValue* value = secret_value_new(data.constData(), data.size(), "application/octet-stream");
        GHashTable* itemAttributes = attributes(itemService, account);
        // Storing under the same attributes replaces the earlier item.
        const gboolean stored = secret_service_store_sync(
            nullptr, schema(), itemAttributes, SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error.error);
        g_hash_table_unref(itemAttributes);
        secret_value_unref(value);
        result.succeeded = stored && !error.error;
        if (!result.succeeded) {
            result.error = error.message();
        }
    });
    if (givenUp || !call->succeeded) {
        logFailure("save", itemService_, account, givenUp.value_or(call->error));
        return false;
    }
    return true;
}

std::optional<QByteArray> SecretServiceItemStore::readItem(const std::string& account)
{
    ItemRead result = lookupItem(account);
    if (result.outcome != ItemRead::Outcome::found) {
        return std::nullopt;
    }
    return std::move(result.data);
}

KeychainItemStore::ItemRead SecretServiceItemStore::lookupItem(const std::string& account)
{
    auto call = std::make_shared<Call>();
    const std::string itemService = itemService_;
    const std::optional<std::string> givenUp = runBounded(call, [itemService, account](Call& result) {
        ErrorGuard error;
        GHashTable* itemAttributes = attributes(itemService, account);
        SecretValue* value = secret_service_lookup_sync(nullptr, schema(), itemAttributes, nullptr, &error.error);
        g_hash_table_unref(itemAttributes);
        if (error.error) {
            result.error = error.message();
        } else {
            result.succeeded = true;
            if (value) {
                gsize length = 0;
                const gchar* bytes = secret_value_get(value, &length);
                result.found = true;
                result.data = QByteArray(bytes, static_cast<qsizetype>(length));
            }
        }
        if (value) {
            secret_value_unref(value);
        }
    });
    if (givenUp || !call->succeeded) {
        logFailure("read", itemService_, account, givenUp.value_or(call->error));
        return { ItemRead::Outcome::unavailable, {} };
    }
    if (!call->found) {
        return {};
    }
    return { ItemRead::Outcome::found, std::move(call->data) };
}

bool SecretServiceItemStore::removeItem(const std::string& account)
{
    auto call = std::make_shared<Call>();
    const std::string itemService = itemService_;
    const std::optional<std::string> givenUp = runBounded(call, [itemService, account](Call& result) {
        ErrorGuard error;
        GHashTable* itemAttributes = attributes(itemService, account);
        secret_service_clear_sync(nullptr, schema(), itemAttributes, nullptr, &error.error);
        g_hash_table_unref(itemAttributes);
        result.succeeded = !error.error;
        if (error.error) {
            result.error = error.message();
        }
    });
    if (givenUp || !call->succeeded) {
        logFailure("delete", itemService_, account, givenUp.value_or(call->error));
        return false;
    }
    return true;
}

} // namespace qst
