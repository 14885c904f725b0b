// libsecret (GLib) first: Qt's keyword macros would clash with its headers.
#include <libsecret/secret.h>

#include "QSTNetwork/SecretServiceItemStore.h"

#include "QSTShared/Log.h"

#include <string>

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

void logFailure(const char* action, const std::string& service, const std::string& account, const ErrorGuard& error)
{
    QST_LOG_ERROR("🔑 Keychain unavailable: could not {} the item \"{}\" of \"{}\" in the Secret Service: {}", action,
        account, service, error.message());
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

bool SecretServiceItemStore::writeItem(const std::string& account, const QByteArray& data)
{
    const std::string label = itemService_ + ": " + account;
    SecretValue* value = secret_value_new(data.constData(), data.size(), "application/octet-stream");
    ErrorGuard error;
    // Storing under the same attributes replaces the earlier item.
    const gboolean stored = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value,
        nullptr, &error.error, "service", itemService_.c_str(), "account", account.c_str(), nullptr);
    secret_value_unref(value);
    if (!stored || error.error) {
        logFailure("save", itemService_, account, error);
        return false;
    }
    return true;
}

std::optional<QByteArray> SecretServiceItemStore::readItem(const std::string& account)
{
    ErrorGuard error;
    SecretValue* value = secret_password_lookup_binary_sync(
        schema(), nullptr, &error.error, "service", itemService_.c_str(), "account", account.c_str(), nullptr);
    if (error.error) {
        logFailure("read", itemService_, account, error);
        if (value) {
            secret_value_unref(value);
        }
        return std::nullopt;
    }
    if (!value) {
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    QByteArray data(bytes, static_cast<qsizetype>(length));
    secret_value_unref(value);
    return data;
}

bool SecretServiceItemStore::removeItem(const std::string& account)
{
    ErrorGuard error;
    secret_password_clear_sync(
        schema(), nullptr, &error.error, "service", itemService_.c_str(), "account", account.c_str(), nullptr);
    if (error.error) {
        logFailure("delete", itemService_, account, error);
        return false;
    }
    return true;
}

} // namespace qst
