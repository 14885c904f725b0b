#pragma once

#include "QSTRepository/Account/PreferenceKey.h"
#include "QSTShared/Json.h"

#include <QByteArray>

#include <optional>

namespace qst {

// The small local store of values that survive a restart but are no secrets. Each value is kept
// as its JSON text under the key's raw value. No operation reports a failure.
class PreferencesRepositoryProtocol {
public:
    virtual ~PreferencesRepositoryProtocol() = default;

    // Stores `json` (a JSON text) under the key, replacing an earlier value; no value removes it.
    virtual void setData(PreferenceKey key, const std::optional<QByteArray>& json) = 0;
    // The JSON text stored under the key, if any.
    virtual std::optional<QByteArray> data(PreferenceKey key) const = 0;
    // Removes the values of all keys, in case order; other items are left alone.
    virtual void removeAll() = 0;

    // Stores the JSON encoding of `value`; when it cannot be encoded, the key is left without a value.
    template <typename T> void set(const T& value, PreferenceKey key)
    {
        std::optional<QByteArray> json;
        try {
            json = dumpJson(encodeJson(value));
        } catch (const JsonEncodeError&) {
            json.reset();
        }
        setData(key, json);
    }

    // The stored value decoded as T; nothing when there is none or it does not decode. The stored
    // item is left as it is either way.
    template <typename T> std::optional<T> get(PreferenceKey key) const
    {
        const auto json = data(key);
        if (!json) {
            return std::nullopt;
        }
        try {
            return decodeJson<T>(*json);
        } catch (const JsonDecodeError&) {
            return std::nullopt;
        }
    }
};

} // namespace qst
