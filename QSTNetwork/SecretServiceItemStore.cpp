// libsecret (GLib) first: Qt's keyword macros would clash with its headers. Reads go through its
// calls by D-Bus object path (declared as subject to change, unchanged since 0.18), which say
// whether what they found is locked.
#define SECRET_API_SUBJECT_TO_CHANGE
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

struct StringsGuard {
    gchar** strings = nullptr;
    ~StringsGuard() { g_strfreev(strings); }
    const gchar* first() const { return strings && strings[0] ? strings[0] : nullptr; }
};

// The longest an unlock prompt may stay open before it is dismissed: a person may be away from
// the machine, but a read must end some time.
constexpr std::chrono::minutes kPromptBound { 5 };

// An unlock prompt of the secret service, until its Completed signal.
struct PromptWait {
    bool completed = false;
    bool unlocked = false;
    bool timedOut = false;
};

void onPromptCompleted(
    GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer data)
{
    auto* wait = static_cast<PromptWait*>(data);
    gboolean dismissed = TRUE;
    GVariant* unlocked = nullptr;
    g_variant_get(parameters, "(bv)", &dismissed, &unlocked);
    wait->completed = true;
    wait->unlocked
        = !dismissed && g_variant_is_of_type(unlocked, G_VARIANT_TYPE("ao")) && g_variant_n_children(unlocked) > 0;
    g_variant_unref(unlocked);
}

gboolean onPromptTimeout(gpointer data)
{
    static_cast<PromptWait*>(data)->timedOut = true;
    return G_SOURCE_REMOVE;
}

// Shows the secret service's prompt at `prompt` and waits for the person's answer (at most
// kPromptBound). Whether it unlocked something.
bool runUnlockPrompt(
    GDBusConnection* connection, const gchar* name, const gchar* owner, const gchar* prompt, Call& result)
{
    PromptWait wait;
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    // Before the prompt shows, so that its answer cannot be missed.
    const guint subscription = g_dbus_connection_signal_subscribe(connection, owner, "org.freedesktop.Secret.Prompt",
        "Completed", prompt, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onPromptCompleted, &wait, nullptr);
    ErrorGuard error;
    GVariant* shown = g_dbus_connection_call_sync(connection, name, prompt, "org.freedesktop.Secret.Prompt", "Prompt",
        g_variant_new("(s)", ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error.error);
    if (shown) {
        g_variant_unref(shown);
        GSource* timeout = g_timeout_source_new(
            static_cast<guint>(std::chrono::duration_cast<std::chrono::milliseconds>(kPromptBound).count()));
        g_source_set_callback(timeout, onPromptTimeout, &wait, nullptr);
        g_source_attach(timeout, context);
        while (!wait.completed && !wait.timedOut) {
            g_main_context_iteration(context, TRUE);
        }
        g_source_destroy(timeout);
        g_source_unref(timeout);
    }
    g_dbus_connection_signal_unsubscribe(connection, subscription);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);

    if (!shown) {
        result.error = "the unlock prompt could not be shown: " + error.message();
        return false;
    }
    if (wait.timedOut) {
        GVariant* dismissed = g_dbus_connection_call_sync(connection, name, prompt, "org.freedesktop.Secret.Prompt",
            "Dismiss", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (dismissed) {
            g_variant_unref(dismissed);
        }
        result.error = "nobody answered the unlock prompt";
        return false;
    }
    return wait.unlocked;
}

// Unlocks the object at `path` (an item or a collection); the secret service may ask the person
// first. False, with what went wrong in `result`, when it stays locked: the prompt was dismissed
// or could not be shown, or the unlock failed. Talks D-Bus itself rather than through libsecret's
// prompt objects, which leave a little memory behind on every prompt.
bool unlock(SecretService* service, const gchar* path, Call& result)
{
    GDBusConnection* connection = g_dbus_proxy_get_connection(G_DBUS_PROXY(service));
    const gchar* name = g_dbus_proxy_get_name(G_DBUS_PROXY(service));
    ErrorGuard error;
    const gchar* paths[] = { path, nullptr };
    GVariant* reply = g_dbus_connection_call_sync(connection, name, "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service", "Unlock", g_variant_new("(^ao)", paths), G_VARIANT_TYPE("(aoo)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error.error);
    if (!reply) {
        result.error = "unlocking " + std::string(path) + " failed: " + error.message();
        return false;
    }
    GVariant* unlockedNow = nullptr;
    const gchar* prompt = nullptr;
    g_variant_get(reply, "(@ao&o)", &unlockedNow, &prompt);
    bool unlocked = g_variant_n_children(unlockedNow) > 0;
    g_variant_unref(unlockedNow);
    if (!unlocked && g_strcmp0(prompt, "/") != 0) {
        gchar* owner = g_dbus_proxy_get_name_owner(G_DBUS_PROXY(service));
        unlocked = runUnlockPrompt(connection, name, owner, prompt, result);
        g_free(owner);
    }
    g_variant_unref(reply);
    if (!unlocked && result.error.empty()) {
        result.error
            = std::string(path) + " is locked and was not unlocked (the prompt was dismissed or could not be shown)";
    }
    return unlocked;
}

// Whether the collection at `path` is locked, asked of the secret service; none when it could not
// tell, with what went wrong in `result`.
std::optional<bool> collectionLocked(SecretService* service, const gchar* path, Call& result)
{
    ErrorGuard error;
    GVariant* reply = g_dbus_connection_call_sync(g_dbus_proxy_get_connection(G_DBUS_PROXY(service)),
        g_dbus_proxy_get_name(G_DBUS_PROXY(service)), path, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error.error);
    if (!reply) {
        result.error = "could not ask whether " + std::string(path) + " is locked: " + error.message();
        return std::nullopt;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    std::optional<bool> locked;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
        locked = g_variant_get_boolean(value) != FALSE;
    } else {
        result.error = "the Locked property of " + std::string(path) + " is not a boolean";
    }
    g_variant_unref(value);
    return locked;
}

// Reads the secret of the item at `path` into `result`.
void loadSecret(SecretService* service, const gchar* path, Call& result)
{
    ErrorGuard error;
    SecretValue* value = secret_service_get_secret_for_dbus_path_sync(service, path, nullptr, &error.error);
    if (!value) {
        // Gone or locked again since the search: nothing can be said of the item now.
        result.error = error.error ? error.message() : "the item " + std::string(path) + " has no readable secret";
        return;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    result.data = QByteArray(bytes, static_cast<qsizetype>(length));
    result.found = true;
    result.succeeded = true;
    secret_value_unref(value);
}

// Looks the item up, telling a keyring that holds none from one that cannot be read. A locked item
// (or one in a locked collection) is unlocked first, which may prompt the user; when it stays
// locked, the read fails. No item is "missing" only when the default collection, where the items
// are written, is readable: a locked one is unlocked, then searched again.
void lookUp(const std::string& itemService, const std::string& account, Call& result)
{
    ErrorGuard error;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error.error);
    if (!service) {
        result.error = error.message();
        return;
    }
    GHashTable* itemAttributes = attributes(itemService, account);
    // At most two searches: the second after the default collection was unlocked.
    for (int search = 0; search < 2; ++search) {
        StringsGuard unlocked;
        StringsGuard locked;
        if (!secret_service_search_for_dbus_paths_sync(
                service, schema(), itemAttributes, nullptr, &unlocked.strings, &locked.strings, &error.error)) {
            result.error = error.message();
            break;
        }
        if (unlocked.first()) {
            loadSecret(service, unlocked.first(), result);
            break;
        }
        if (locked.first()) {
            if (unlock(service, locked.first(), result)) {
                loadSecret(service, locked.first(), result);
            }
            break;
        }
        // No item: is the default collection readable?
        gchar* collection
            = secret_service_read_alias_dbus_path_sync(service, SECRET_COLLECTION_DEFAULT, nullptr, &error.error);
        if (error.error) {
            result.error = "could not find the default collection: " + error.message();
            break;
        }
        if (!collection) {
            // No default collection yet: the first write makes it.
            result.succeeded = true;
            break;
        }
        const std::optional<bool> collectionIsLocked = collectionLocked(service, collection, result);
        bool searchAgain = false;
        if (collectionIsLocked == false) {
            result.succeeded = true;
        } else if (collectionIsLocked == true) {
            if (search > 0) {
                result.error = std::string(collection) + " is still locked after it was unlocked";
            } else {
                searchAgain = unlock(service, collection, result);
            }
        }
        g_free(collection);
        if (!searchAgain) {
            break;
        }
    }
    g_hash_table_unref(itemAttributes);
    g_object_unref(service);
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
    const std::optional<std::string> givenUp
        = runBounded(call, [itemService, account](Call& result) { lookUp(itemService, account, result); });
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
