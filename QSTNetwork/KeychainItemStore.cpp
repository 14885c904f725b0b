#include "QSTNetwork/KeychainItemStore.h"

#include <QStringDecoder>

namespace qst {

std::string KeychainItemStore::account(std::string_view key) const
{
    return keyPrefix_ + std::string(key);
}

bool KeychainItemStore::setString(std::string_view key, std::string_view value)
{
    return setData(key, QByteArray(value.data(), static_cast<qsizetype>(value.size())));
}

bool KeychainItemStore::setBool(std::string_view key, bool value)
{
    return setData(key, QByteArray(1, value ? '\x01' : '\x00'));
}

std::optional<std::string> KeychainItemStore::getString(std::string_view key)
{
    const auto bytes = data(key);
    if (!bytes) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder.decode(*bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return bytes->toStdString();
}

std::optional<bool> KeychainItemStore::getBool(std::string_view key)
{
    const auto bytes = data(key);
    if (!bytes || bytes->isEmpty()) {
        return std::nullopt;
    }
    return bytes->at(0) == '\x01';
}

bool KeychainItemStore::setData(std::string_view key, const QByteArray& data)
{
    return write(key, data) == WriteOutcome::written;
}

KeychainItemStore::WriteOutcome KeychainItemStore::write(std::string_view key, const QByteArray& data)
{
    const std::lock_guard lock(mutex_);
    return writeItem(account(key), data);
}

std::optional<QByteArray> KeychainItemStore::data(std::string_view key)
{
    ItemRead result = read(key);
    if (result.outcome != ItemRead::Outcome::found) {
        return std::nullopt;
    }
    return std::move(result.data);
}

KeychainItemStore::ItemRead KeychainItemStore::read(std::string_view key)
{
    const std::lock_guard lock(mutex_);
    return lookupItem(account(key));
}

KeychainItemStore::ItemRead KeychainItemStore::lookupItem(const std::string& account)
{
    std::optional<QByteArray> bytes = readItem(account);
    if (!bytes) {
        return {};
    }
    return { ItemRead::Outcome::found, std::move(*bytes) };
}

std::shared_ptr<void> KeychainItemStore::watchReadable(std::function<void()>)
{
    return nullptr;
}

bool KeychainItemStore::deleteItem(std::string_view key)
{
    const std::lock_guard lock(mutex_);
    return removeItem(account(key));
}

} // namespace qst
