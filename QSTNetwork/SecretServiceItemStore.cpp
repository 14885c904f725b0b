// libsecret (GLib) first: Qt's keyword macros would clash with its headers. Reads go through its
// calls by D-Bus object path (declared as subject to change, unchanged since 0.18), which say
// whether what they found is locked.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include "QSTNetwork/SecretServiceItemStore.h"

#include "QSTShared/DataFolder.h"
#include "QSTShared/Log.h"

#include <QDir>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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
        created.attributes[2] = { SecretServiceItemStore::kFolderAttribute.data(), SECRET_SCHEMA_ATTRIBUTE_STRING };
        created.attributes[3] = { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING };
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

struct Call;

// The given-up calls still waiting for their answer. Never destroyed: a thread may finish while
// the process exits.
struct Unanswered {
    std::mutex mutex;
    int calls = 0;
    // Those of them that wait for a person to answer an unlock prompt.
    int prompts = 0;
    // The calls whose callers wait for them now, and whether the application quits (giveUpAtQuit()).
    std::set<std::shared_ptr<Call>> waiting;
    bool quitting = false;
};

Unanswered& unanswered()
{
    static auto* value = new Unanswered;
    return *value;
}

// One call to the secret service, shared by the caller and the thread that makes it: whichever
// finishes last lets it go.
struct Call {
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    bool givenUp = false;
    // The secret service shows an unlock prompt for this call: the caller need not wait for the
    // person's answer.
    bool prompting = false;
    // Given up while prompting: counted among the unanswered prompts.
    bool countedAsPrompt = false;
    // What the thread found.
    bool succeeded = false;
    bool found = false;
    // Why it failed, where that matters to the caller: the keyring is locked and stayed so, or
    // there is no secret service at all.
    bool locked = false;
    bool noService = false;
    QByteArray data;
    std::string error;
    // The item found was marked with another spelling of the store's folder: that spelling, and
    // whether the item is kept under the store's own mark now.
    std::string otherSpelling;
    bool markedAnew = false;
    bool otherSpellingRemoved = false;

    // The unlock prompt is on screen: wakes the caller, which gives the call up.
    void startPrompting()
    {
        const std::lock_guard lock(mutex);
        prompting = true;
        if (givenUp && !countedAsPrompt) {
            countedAsPrompt = true;
            Unanswered& registry = unanswered();
            const std::lock_guard registryLock(registry.mutex);
            ++registry.prompts;
        }
        finishedChanged.notify_all();
    }
};

// Who wants to know when the keyring may have become readable. Never destroyed, as above.
struct Watchers {
    std::mutex mutex;
    std::map<std::uint64_t, std::function<void()>> handlers;
    std::uint64_t next = 1;
    bool listening = false;
};

Watchers& watchers()
{
    static auto* value = new Watchers;
    return *value;
}

void notifyReadable()
{
    Watchers& all = watchers();
    const std::lock_guard lock(all.mutex);
    for (const auto& [id, handler] : all.handlers) {
        handler();
    }
}

// Why a call was given up or refused; `locked` when it waits for an unlock prompt.
struct Refusal {
    std::string why;
    bool locked = false;
};

// The attributes of an item, and those a search for it matches on: with a folder, the items of
// that folder only; without, every item of the key, marked with a folder or not (see ofFolder()).
GHashTable* attributes(
    const std::string& itemService, const std::string& account, const std::optional<std::string>& folder)
{
    if (folder) {
        return secret_attributes_build(schema(), "service", itemService.c_str(), "account", account.c_str(),
            SecretServiceItemStore::kFolderAttribute.data(), folder->c_str(), nullptr);
    }
    return secret_attributes_build(schema(), "service", itemService.c_str(), "account", account.c_str(), nullptr);
}

// GLib can deadlock when two threads are the first to use GDBus's types at once: one holds the
// type system's lock while it sets up a class and waits for a type that the other is registering,
// and the other waits for that lock. The types that the calls and the listener use are set up
// here, once, on the first thread that needs them, before any thread of ours uses them.
void setUpTypesOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const GType type : { G_TYPE_DBUS_CONNECTION, G_TYPE_DBUS_PROXY, SECRET_TYPE_SERVICE,
                 SECRET_TYPE_COLLECTION, SECRET_TYPE_ITEM, SECRET_TYPE_PROMPT }) {
            g_type_class_unref(g_type_class_ref(type));
        }
    });
}

// Why a call is given up, or refused, once the application quits.
constexpr const char* kQuitting = "Quellstay quits before the secret service answered";

// Runs `work` on a thread of its own and waits for it at most `bound`, or until the secret
// service shows an unlock prompt for it, or until the application quits. Why it was given up (or
// refused at once, while an earlier given-up call is still unanswered or once the application
// quits); none when `work` has finished, its results then being the caller's to read. A given-up
// call that succeeds in the end tells the watchers.
std::optional<Refusal> runBounded(
    const std::shared_ptr<Call>& call, std::chrono::milliseconds bound, std::function<void(Call&)> work)
{
    Unanswered& registry = unanswered();
    {
        const std::lock_guard lock(registry.mutex);
        if (registry.quitting) {
            return Refusal { kQuitting };
        }
        if (registry.prompts > 0) {
            return Refusal { "the keyring is locked and its unlock prompt is still open", true };
        }
        if (registry.calls > 0) {
            return Refusal { "the secret service has not answered an earlier call yet" };
        }
        registry.waiting.insert(call);
    }
    setUpTypesOnce();
    std::thread([call, work = std::move(work)] {
        work(*call);
        bool answeredLate = false;
        {
            const std::lock_guard lock(call->mutex);
            call->finished = true;
            if (call->givenUp) {
                answeredLate = call->succeeded;
                Unanswered& registry = unanswered();
                const std::lock_guard registryLock(registry.mutex);
                --registry.calls;
                if (call->countedAsPrompt) {
                    --registry.prompts;
                }
            }
            call->finishedChanged.notify_all();
        }
        if (answeredLate) {
            notifyReadable();
        }
    }).detach();

    const auto quitting = [&registry] {
        const std::lock_guard registryLock(registry.mutex);
        return registry.quitting;
    };
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::unique_lock lock(call->mutex);
    bool timedOut = false;
    while (!call->finished && !call->prompting && !quitting()) {
        if (call->finishedChanged.wait_until(lock, deadline) == std::cv_status::timeout) {
            timedOut = true;
            break;
        }
    }
    const std::lock_guard registryLock(registry.mutex);
    registry.waiting.erase(call);
    if (call->finished) {
        return std::nullopt;
    }
    call->givenUp = true;
    ++registry.calls;
    if (!timedOut && registry.quitting) {
        return Refusal { kQuitting };
    }
    if (call->prompting) {
        call->countedAsPrompt = true;
        ++registry.prompts;
        return Refusal { "the keyring is locked; its unlock prompt waits for an answer", true };
    }
    return Refusal { "no answer within " + std::to_string(bound.count()) + " ms" };
}

struct StringsGuard {
    gchar** strings = nullptr;
    ~StringsGuard() { g_strfreev(strings); }
    const gchar* first() const { return strings && strings[0] ? strings[0] : nullptr; }
};

// The longest an unlock prompt may stay open before it is dismissed: a person may be away from
// the machine, but a read must end some time.
constexpr std::chrono::minutes kPromptBound { 5 };
// While a prompt is open, how often the object's Locked property is asked again, in case the
// secret service does not say when the keyring is unlocked elsewhere.
constexpr std::chrono::milliseconds kRecheckInterval { 1000 };

constexpr const char* kItemInterface = "org.freedesktop.Secret.Item";
constexpr const char* kCollectionInterface = "org.freedesktop.Secret.Collection";

// The Locked property of the object at `path` (of `interface`), asked of the secret service `name`;
// none, with what went wrong in `error`, when it could not tell.
std::optional<bool> lockedProperty(
    GDBusConnection* connection, const gchar* name, const gchar* path, const gchar* interface, std::string& error)
{
    ErrorGuard failure;
    GVariant* reply = g_dbus_connection_call_sync(connection, name, path, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", interface, "Locked"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        &failure.error);
    if (!reply) {
        error = "could not ask whether " + std::string(path) + " is locked: " + failure.message();
        return std::nullopt;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    std::optional<bool> locked;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
        locked = g_variant_get_boolean(value) != FALSE;
    } else {
        error = "the Locked property of " + std::string(path) + " is not a boolean";
    }
    g_variant_unref(value);
    return locked;
}

// An unlock prompt of the secret service, until its Completed signal, or until what it unlocks
// has been unlocked some other way (the keyring manager, a login).
struct PromptWait {
    bool completed = false;
    bool unlocked = false;
    bool timedOut = false;
    // Something may have been unlocked: ask again.
    bool recheck = false;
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

void onPropertiesChangedDuringPrompt(
    GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer data)
{
    static_cast<PromptWait*>(data)->recheck = true;
}

gboolean onPromptTimeout(gpointer data)
{
    static_cast<PromptWait*>(data)->timedOut = true;
    return G_SOURCE_REMOVE;
}

gboolean onRecheckDue(gpointer data)
{
    static_cast<PromptWait*>(data)->recheck = true;
    return G_SOURCE_CONTINUE;
}

void dismissPrompt(GDBusConnection* connection, const gchar* name, const gchar* prompt)
{
    GVariant* dismissed = g_dbus_connection_call_sync(connection, name, prompt, "org.freedesktop.Secret.Prompt",
        "Dismiss", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (dismissed) {
        g_variant_unref(dismissed);
    }
}

GSource* attachTimeout(GMainContext* context, std::chrono::milliseconds interval, GSourceFunc callback, gpointer data)
{
    GSource* source = g_timeout_source_new(static_cast<guint>(interval.count()));
    g_source_set_callback(source, callback, data, nullptr);
    g_source_attach(source, context);
    return source;
}

void dropTimeout(GSource* source)
{
    g_source_destroy(source);
    g_source_unref(source);
}

// Shows the secret service's prompt at `prompt` to unlock `target` (of `interface`) and waits for
// the person's answer (at most kPromptBound), telling the caller once the prompt is shown. Ends
// too when `target` is unlocked some other way meanwhile. Whether `target` was unlocked.
bool runUnlockPrompt(GDBusConnection* connection, const gchar* name, const gchar* owner, const gchar* prompt,
    const gchar* target, const gchar* interface, Call& result)
{
    PromptWait wait;
    bool unlockedElsewhere = false;
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    // Before the prompt shows, so that its answer cannot be missed.
    const guint subscription = g_dbus_connection_signal_subscribe(connection, owner, "org.freedesktop.Secret.Prompt",
        "Completed", prompt, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onPromptCompleted, &wait, nullptr);
    const guint changes
        = g_dbus_connection_signal_subscribe(connection, owner, "org.freedesktop.DBus.Properties", "PropertiesChanged",
            nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onPropertiesChangedDuringPrompt, &wait, nullptr);
    ErrorGuard error;
    GVariant* shown = g_dbus_connection_call_sync(connection, name, prompt, "org.freedesktop.Secret.Prompt", "Prompt",
        g_variant_new("(s)", ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error.error);
    if (shown) {
        g_variant_unref(shown);
        result.startPrompting();
        GSource* timeout = attachTimeout(context, kPromptBound, onPromptTimeout, &wait);
        GSource* recheck = attachTimeout(context, kRecheckInterval, onRecheckDue, &wait);
        while (!wait.completed && !wait.timedOut) {
            g_main_context_iteration(context, TRUE);
            if (wait.recheck && !wait.completed) {
                wait.recheck = false;
                std::string ignored;
                if (lockedProperty(connection, name, target, interface, ignored) == false) {
                    unlockedElsewhere = true;
                    break;
                }
            }
        }
        dropTimeout(recheck);
        dropTimeout(timeout);
    }
    g_dbus_connection_signal_unsubscribe(connection, changes);
    g_dbus_connection_signal_unsubscribe(connection, subscription);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);

    if (!shown) {
        result.error = "the unlock prompt could not be shown: " + error.message();
        return false;
    }
    if (unlockedElsewhere) {
        // Left to the secret service, which finds the keyring unlocked when the person answers:
        // dismissing a prompt whose unlock was overtaken brings gnome-keyring down (an assertion
        // of its unlock queue).
        return true;
    }
    if (wait.timedOut) {
        dismissPrompt(connection, name, prompt);
        result.error = "nobody answered the unlock prompt";
        return false;
    }
    return wait.unlocked;
}

// Unlocks the object at `path` (an item or a collection, of `interface`); the secret service may
// ask the person first. False, with what went wrong in `result`, when it stays locked (then
// `result.locked`: the prompt was dismissed, could not be shown or was not answered) or the
// secret service failed. Talks D-Bus itself rather than through libsecret's prompt objects, which
// leave a little memory behind on every prompt.
bool unlock(SecretService* service, const gchar* path, const gchar* interface, Call& result)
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
        unlocked = runUnlockPrompt(connection, name, owner, prompt, path, interface, result);
        g_free(owner);
    }
    g_variant_unref(reply);
    if (!unlocked) {
        result.locked = true;
        if (result.error.empty()) {
            result.error = std::string(path)
                + " is locked and was not unlocked (the prompt was dismissed or could not be shown)";
        }
    }
    return unlocked;
}

// Whether the collection at `path` is locked, asked of the secret service; none when it could not
// tell, with what went wrong in `result`.
std::optional<bool> collectionLocked(SecretService* service, const gchar* path, Call& result)
{
    return lockedProperty(g_dbus_proxy_get_connection(G_DBUS_PROXY(service)),
        g_dbus_proxy_get_name(G_DBUS_PROXY(service)), path, kCollectionInterface, result.error);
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

// The secret service of the session bus, with a session open; none, with what went wrong in
// `result` (and `result.noService` when there is no secret service at all), when it cannot be had.
SecretService* secretService(Call& result)
{
    ErrorGuard error;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error.error);
    if (!bus) {
        result.noService = true;
        result.error = "there is no session bus: " + error.message();
        return nullptr;
    }
    g_object_unref(bus);
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error.error);
    if (!service) {
        // Nobody owns the name, and nothing on the bus could be started to own it.
        result.noService = g_error_matches(error.error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN)
            || g_error_matches(error.error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
        result.error = error.message();
    }
    return service;
}

// The data folder's mark of the item at `path` (an empty one when it carries none); none, with what
// went wrong in `error`, when the secret service could not tell.
std::optional<std::optional<std::string>> folderMarkOf(SecretService* service, const gchar* path, std::string& error)
{
    ErrorGuard failure;
    GVariant* reply = g_dbus_connection_call_sync(g_dbus_proxy_get_connection(G_DBUS_PROXY(service)),
        g_dbus_proxy_get_name(G_DBUS_PROXY(service)), path, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kItemInterface, "Attributes"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        &failure.error);
    if (!reply) {
        error = "could not read the attributes of " + std::string(path) + ": " + failure.message();
        return std::nullopt;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    std::optional<std::optional<std::string>> mark;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE("a{ss}"))) {
        const gchar* folder = nullptr;
        mark.emplace();
        if (g_variant_lookup(value, SecretServiceItemStore::kFolderAttribute.data(), "&s", &folder)) {
            mark->emplace(folder);
        }
    } else {
        error = "the attributes of " + std::string(path) + " are not texts";
    }
    g_variant_unref(value);
    return mark;
}

// Whether the item at `path` carries a data folder's mark; none, with what went wrong in `error`,
// when the secret service could not tell.
std::optional<bool> markedWithFolder(SecretService* service, const gchar* path, std::string& error)
{
    const std::optional<std::optional<std::string>> mark = folderMarkOf(service, path, error);
    return mark ? std::optional<bool>(mark->has_value()) : std::nullopt;
}

// Whether `mark`, an item's folder mark, is another spelling of `folder` (a store's mark): a path
// that the system resolves to the same folder (a version that marked items with the path as
// written, a link to the home, another XDG_DATA_HOME that leads to it, an item stored by hand).
bool otherSpellingOf(const std::string& mark, const std::string& folder)
{
    const QString spelling = QString::fromStdString(mark);
    return mark != folder && QDir::isAbsolutePath(spelling)
        && DataFolder::canonical(spelling) == DataFolder::canonical(QString::fromStdString(folder));
}

// Deletes the item at `path`; false, with why in `result`, when it stays.
bool deleteItemAt(SecretService* service, const gchar* path, Call& result)
{
    ErrorGuard failure;
    GVariant* reply = g_dbus_connection_call_sync(g_dbus_proxy_get_connection(G_DBUS_PROXY(service)),
        g_dbus_proxy_get_name(G_DBUS_PROXY(service)), path, kItemInterface, "Delete", nullptr, G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &failure.error);
    if (!reply) {
        result.error = "deleting " + std::string(path) + " failed: " + failure.message();
        return false;
    }
    const gchar* prompt = nullptr;
    g_variant_get(reply, "(&o)", &prompt);
    // A keyring that asks the person first: the item stays.
    const bool deleted = g_strcmp0(prompt, "/") == 0;
    if (!deleted) {
        result.error = "deleting " + std::string(path) + " needs a prompt";
    }
    g_variant_unref(reply);
    return deleted;
}

// Writes `data` as the item of `itemAttributes` in the default collection (replacing one stored
// under the same attributes); false, with why in `result`, when it was not written.
bool storeItem(const std::string& itemService, const std::string& account, GHashTable* itemAttributes,
    const QByteArray& data, Call& result)
{
    ErrorGuard error;
    const std::string label = itemService + ": " + account;
    SecretValue* value = secret_value_new(data.constData(), data.size(), "application/octet-stream");
    const gboolean stored = secret_service_store_sync(
        nullptr, schema(), itemAttributes, SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error.error);
    secret_value_unref(value);
    if (!stored || error.error) {
        result.error = error.message();
        return false;
    }
    return true;
}

// Among `paths`, found by a search for the item (attributes()), the first that is an item of the
// store's folder: for a store of a folder, the first (the search matched on the folder); for a
// store of no folder, the first without a folder's mark. Null when there is none; none, with what
// went wrong in `result`, when a mark could not be read. Among `locked` items, one whose mark
// can't be read while it is locked counts as the store's (ofFolder() tells once it is unlocked).
std::optional<const gchar*> firstOfFolder(
    SecretService* service, gchar** paths, const std::optional<std::string>& folder, bool locked, Call& result)
{
    for (gchar** path = paths; path && *path; ++path) {
        if (folder) {
            return *path;
        }
        std::string error;
        const std::optional<bool> marked = markedWithFolder(service, *path, error);
        if (!marked && !locked) {
            result.error = error;
            return std::nullopt;
        }
        if (!marked || !*marked) {
            return *path;
        }
    }
    return static_cast<const gchar*>(nullptr);
}

// Whether the unlocked item at `path` is one of the store's folder (see firstOfFolder()); none,
// with what went wrong in `result`, when its mark can't be read.
std::optional<bool> ofFolder(
    SecretService* service, const gchar* path, const std::optional<std::string>& folder, Call& result)
{
    if (folder) {
        return true;
    }
    const std::optional<bool> marked = markedWithFolder(service, path, result.error);
    return marked ? std::optional<bool>(!*marked) : std::nullopt;
}

// Where the default collection, readable, holds no item under `folder`'s mark: an unlocked item of
// the key marked with another spelling of the folder is the folder's. Its secret goes to `result`,
// and it is kept under the folder's mark (`itemAttributes`) from now on: the item under the other
// spelling goes once that is written. A failed search or read is a failed read: the item may be
// there.
void takeFromAnotherSpelling(SecretService* service, const std::string& itemService, const std::string& account,
    const std::string& folder, GHashTable* itemAttributes, Call& result)
{
    GHashTable* keyAttributes = attributes(itemService, account, std::nullopt);
    ErrorGuard error;
    StringsGuard unlocked;
    StringsGuard locked;
    const bool searched = secret_service_search_for_dbus_paths_sync(
        service, schema(), keyAttributes, nullptr, &unlocked.strings, &locked.strings, &error.error);
    g_hash_table_unref(keyAttributes);
    if (!searched) {
        result.succeeded = false;
        result.error = error.message();
        return;
    }
    for (gchar** path = unlocked.strings; path && *path; ++path) {
        const std::optional<std::optional<std::string>> mark = folderMarkOf(service, *path, result.error);
        if (!mark) {
            result.succeeded = false;
            return;
        }
        if (!*mark || !otherSpellingOf(**mark, folder)) {
            continue;
        }
        result.succeeded = false;
        loadSecret(service, *path, result);
        if (!result.found) {
            return;
        }
        result.otherSpelling = **mark;
        Call moving;
        result.markedAnew = storeItem(itemService, account, itemAttributes, result.data, moving);
        result.otherSpellingRemoved = result.markedAnew && deleteItemAt(service, *path, moving);
        result.error = moving.error;
        return;
    }
}

// Looks the item of the store's folder up (see KeychainItemStore), telling a keyring that holds
// none from one that cannot be read. A locked item (or one in a locked collection) is unlocked
// first, which may prompt the user; when it stays locked, the read fails. No item is "missing"
// only when the default collection, where the items are written, is readable: a locked one is
// unlocked, then searched again.
void lookUp(
    const std::string& itemService, const std::string& account, const std::optional<std::string>& folder, Call& result)
{
    ErrorGuard error;
    SecretService* service = secretService(result);
    if (!service) {
        return;
    }
    GHashTable* itemAttributes = attributes(itemService, account, folder);
    // At most two searches: the second after the default collection (or a locked item that was
    // another folder's) was unlocked.
    for (int search = 0; search < 2; ++search) {
        StringsGuard unlocked;
        StringsGuard locked;
        if (!secret_service_search_for_dbus_paths_sync(
                service, schema(), itemAttributes, nullptr, &unlocked.strings, &locked.strings, &error.error)) {
            result.error = error.message();
            break;
        }
        const std::optional<const gchar*> found = firstOfFolder(service, unlocked.strings, folder, false, result);
        if (!found) {
            break;
        }
        if (*found) {
            loadSecret(service, *found, result);
            break;
        }
        const std::optional<const gchar*> foundLocked = firstOfFolder(service, locked.strings, folder, true, result);
        if (!foundLocked) {
            break;
        }
        if (*foundLocked) {
            if (!unlock(service, *foundLocked, kItemInterface, result)) {
                break;
            }
            const std::optional<bool> mine = ofFolder(service, *foundLocked, folder, result);
            if (!mine) {
                break;
            }
            if (*mine) {
                loadSecret(service, *foundLocked, result);
                break;
            }
            if (search == 0) {
                // Another folder's after all: its collection is unlocked now, and the next search
                // sees the items beside it.
                continue;
            }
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
                result.locked = true;
                result.error = std::string(collection) + " is still locked after it was unlocked";
            } else {
                searchAgain = unlock(service, collection, kCollectionInterface, result);
            }
        }
        g_free(collection);
        if (!searchAgain) {
            break;
        }
    }
    if (folder && result.succeeded && !result.found) {
        takeFromAnotherSpelling(service, itemService, account, *folder, itemAttributes, result);
    }
    g_hash_table_unref(itemAttributes);
    g_object_unref(service);
}

// Deletes the items that a search by `itemAttributes` finds and whose folder's mark `doomed` names
// (an empty mark: an item of no folder), one by one; the others stay. Locked items are looked at
// only when `lockedToo`.
void deleteItemsMarked(GHashTable* itemAttributes, const std::function<bool(const std::optional<std::string>&)>& doomed,
    bool lockedToo, Call& result)
{
    SecretService* service = secretService(result);
    if (!service) {
        return;
    }
    ErrorGuard error;
    StringsGuard unlocked;
    StringsGuard locked;
    if (!secret_service_search_for_dbus_paths_sync(
            service, schema(), itemAttributes, nullptr, &unlocked.strings, &locked.strings, &error.error)) {
        result.error = error.message();
        g_object_unref(service);
        return;
    }
    bool failed = false;
    for (gchar** paths : { unlocked.strings, lockedToo ? locked.strings : nullptr }) {
        for (gchar** path = paths; path && *path; ++path) {
            std::string why;
            const std::optional<std::optional<std::string>> mark = folderMarkOf(service, *path, why);
            if (!mark) {
                result.error = why;
                failed = true;
                continue;
            }
            if (doomed(*mark) && !deleteItemAt(service, *path, result)) {
                failed = true;
            }
        }
    }
    result.succeeded = !failed;
    g_object_unref(service);
}

void logFailure(const char* action, const std::string& service, const std::string& account, const std::string& why)
{
    QST_LOG_ERROR("🔑 Keychain unavailable: could not {} the item \"{}\" of \"{}\" in the Secret Service: {}", action,
        account, service, why);
}

// Secret service signals arrive here, on the listening thread.
void onCollectionPropertiesChanged(
    GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer)
{
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) {
        return;
    }
    GVariant* changed = nullptr;
    const gchar** invalidated = nullptr;
    g_variant_get(parameters, "(&s@a{sv}^a&s)", nullptr, &changed, &invalidated);
    gboolean locked = TRUE;
    bool unlocked = g_variant_lookup(changed, "Locked", "b", &locked) && !locked;
    for (const gchar** name = invalidated; !unlocked && name && *name; ++name) {
        unlocked = g_strcmp0(*name, "Locked") == 0;
    }
    g_variant_unref(changed);
    g_free(invalidated);
    if (unlocked) {
        notifyReadable();
    }
}

void onSecretServiceOwnerChanged(
    GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer)
{
    const gchar* newOwner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &newOwner);
    if (newOwner && *newOwner) {
        notifyReadable();
    }
}

// Listens, for the rest of the process, for a collection of the secret service that is unlocked
// and for a secret service that appears on the session bus.
void listenForUnlocks()
{
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    ErrorGuard error;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error.error);
    if (!bus) {
        QST_LOG_WARNING(
            "🔑 Unlocks of the keyring go unnoticed until the next read: no session bus ({})", error.message());
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
        return;
    }
    // Any sender: a signal from elsewhere only leads to one more read.
    g_dbus_connection_signal_subscribe(bus, nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged", nullptr,
        kCollectionInterface, G_DBUS_SIGNAL_FLAGS_NONE, onCollectionPropertiesChanged, nullptr, nullptr);
    g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
        "/org/freedesktop/DBus", "org.freedesktop.secrets", G_DBUS_SIGNAL_FLAGS_NONE, onSecretServiceOwnerChanged,
        nullptr, nullptr);
    for (;;) {
        g_main_context_iteration(context, TRUE);
    }
}

// Removes a watcher's handler when its handle goes.
struct WatchHandle {
    std::uint64_t id = 0;
    ~WatchHandle()
    {
        Watchers& all = watchers();
        const std::lock_guard lock(all.mutex);
        all.handlers.erase(id);
    }
};

} // namespace

SecretServiceItemStore::SecretServiceItemStore(std::string service, std::string keyPrefix,
    std::optional<std::string> accessGroup, std::optional<std::string> folder, std::chrono::milliseconds answerBound)
    : KeychainItemStore(std::move(keyPrefix), accessGroup, std::move(folder)),
      service_(std::move(service)),
      itemService_(accessGroup ? *accessGroup : service_),
      answerBound_(answerBound)
{
}

std::unique_ptr<KeychainItemStore> SecretServiceItemStore::withAccessGroup(std::optional<std::string> accessGroup) const
{
    return std::make_unique<SecretServiceItemStore>(
        service_, keyPrefix(), std::move(accessGroup), folder(), answerBound_);
}

std::unique_ptr<KeychainItemStore> SecretServiceItemStore::withFolder(std::optional<std::string> folder) const
{
    return std::make_unique<SecretServiceItemStore>(
        service_, keyPrefix(), accessGroup(), std::move(folder), answerBound_);
}

std::shared_ptr<void> SecretServiceItemStore::watchReadable(std::function<void()> handler)
{
    Watchers& all = watchers();
    auto handle = std::make_shared<WatchHandle>();
    const std::lock_guard lock(all.mutex);
    handle->id = all.next++;
    all.handlers.emplace(handle->id, std::move(handler));
    if (!all.listening) {
        all.listening = true;
        setUpTypesOnce();
        std::thread(listenForUnlocks).detach();
    }
    return handle;
}

void SecretServiceItemStore::giveUpAtQuit()
{
    Unanswered& registry = unanswered();
    std::set<std::shared_ptr<Call>> waiting;
    {
        const std::lock_guard lock(registry.mutex);
        registry.quitting = true;
        waiting = registry.waiting;
    }
    // Each caller gives its call up as soon as it wakes. Under the call's lock, so that a caller
    // that has just found the application not quitting is waiting by now, and hears it.
    for (const std::shared_ptr<Call>& call : waiting) {
        const std::lock_guard lock(call->mutex);
        call->finishedChanged.notify_all();
    }
}

int SecretServiceItemStore::unansweredCalls()
{
    Unanswered& registry = unanswered();
    const std::lock_guard lock(registry.mutex);
    return registry.calls;
}

SecretServiceItemStore::WriteOutcome SecretServiceItemStore::writeItem(
    const std::string& account, const QByteArray& data)
{
    auto call = std::make_shared<Call>();
    const std::string itemService = itemService_;
    const std::optional<std::string> itemFolder = folder();
    const std::optional<Refusal> givenUp
        = runBounded(call, answerBound_, [itemService, account, itemFolder, data](Call& result) {
              GHashTable* itemAttributes = attributes(itemService, account, itemFolder);
              // Storing under the same attributes replaces the earlier item.
              result.succeeded = storeItem(itemService, account, itemAttributes, data, result);
              g_hash_table_unref(itemAttributes);
          });
    if (givenUp || !call->succeeded) {
        logFailure("save", itemService_, account, givenUp ? givenUp->why : call->error);
        // A call given up after it went out may still be answered, and the item kept.
        return givenUp && call->givenUp ? WriteOutcome::unanswered : WriteOutcome::refused;
    }
    return WriteOutcome::written;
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
    using Outcome = ItemRead::Outcome;
    auto call = std::make_shared<Call>();
    const std::string itemService = itemService_;
    const std::optional<Refusal> givenUp
        = runBounded(call, answerBound_, [itemService, account, itemFolder = folder()](Call& result) {
              lookUp(itemService, account, itemFolder, result);
          });
    if (givenUp && givenUp->locked) {
        QST_LOG_WARNING("🔑 Keychain locked: the item \"{}\" of \"{}\" can't be read until the keyring is unlocked: {}",
            account, itemService_, givenUp->why);
        return { Outcome::locked, {} };
    }
    if (givenUp) {
        logFailure("read", itemService_, account, givenUp->why);
        return { Outcome::unavailable, {} };
    }
    if (!call->succeeded) {
        if (call->locked) {
            QST_LOG_WARNING("🔑 Keychain locked: the item \"{}\" of \"{}\" can't be read until the keyring is "
                            "unlocked: {}",
                account, itemService_, call->error);
            return { Outcome::locked, {} };
        }
        logFailure("read", itemService_, account, call->error);
        return { call->noService ? Outcome::noService : Outcome::unavailable, {} };
    }
    if (!call->found) {
        return {};
    }
    if (!call->otherSpelling.empty() && call->otherSpellingRemoved) {
        QST_LOG_INFO("🔑 The item \"{}\" of \"{}\" that was kept under {}, another spelling of the data folder {}, "
                     "is kept under the folder's own from now on",
            account, itemService_, call->otherSpelling, folder().value_or(std::string()));
    } else if (!call->otherSpelling.empty() && call->markedAnew) {
        QST_LOG_WARNING("🔑 The item \"{}\" of \"{}\" that was kept under {}, another spelling of the data folder {}, "
                        "is kept under the folder's own from now on, but the item under {} could not be removed ({})",
            account, itemService_, call->otherSpelling, folder().value_or(std::string()), call->otherSpelling,
            call->error);
    } else if (!call->otherSpelling.empty()) {
        QST_LOG_WARNING("🔑 The item \"{}\" of \"{}\" kept under {}, another spelling of the data folder {}, is used "
                        "as it is: it could not be kept under the folder's own ({})",
            account, itemService_, call->otherSpelling, folder().value_or(std::string()), call->error);
    }
    return { ItemRead::Outcome::found, std::move(call->data) };
}

bool SecretServiceItemStore::removeItem(const std::string& account)
{
    auto call = std::make_shared<Call>();
    const std::string itemService = itemService_;
    const std::optional<Refusal> givenUp
        = runBounded(call, answerBound_, [itemService, account, itemFolder = folder()](Call& result) {
              GHashTable* itemAttributes = attributes(itemService, account, itemFolder);
              if (itemFolder) {
                  ErrorGuard error;
                  secret_service_clear_sync(nullptr, schema(), itemAttributes, nullptr, &error.error);
                  if (error.error) {
                      result.error = error.message();
                  } else {
                      // And the folder's items under another spelling, which a read would take.
                      GHashTable* keyAttributes = attributes(itemService, account, std::nullopt);
                      deleteItemsMarked(
                          keyAttributes,
                          [&itemFolder](const std::optional<std::string>& mark) {
                              return mark && otherSpellingOf(*mark, *itemFolder);
                          },
                          false, result);
                      g_hash_table_unref(keyAttributes);
                  }
              } else {
                  // A clear by the attributes would take the items of every data folder with it.
                  deleteItemsMarked(
                      itemAttributes, [](const std::optional<std::string>& mark) { return !mark; }, true, result);
              }
              g_hash_table_unref(itemAttributes);
          });
    if (givenUp || !call->succeeded) {
        logFailure("delete", itemService_, account, givenUp ? givenUp->why : call->error);
        return false;
    }
    return true;
}

} // namespace qst
