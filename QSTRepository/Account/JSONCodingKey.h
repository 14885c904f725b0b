#pragma once

#include <optional>
#include <string>

namespace qst {

// A key of a JSON object whose keys are open. Keys are texts; integer keys are not supported.
class JSONCodingKey {
public:
    explicit JSONCodingKey(std::string key) : key_(std::move(key)) { }

    // Never a key: integer keys are not supported.
    static std::optional<JSONCodingKey> fromInt(int) { return std::nullopt; }

    const std::string& stringValue() const noexcept { return key_; }
    std::optional<int> intValue() const noexcept { return std::nullopt; }

private:
    std::string key_;
};

} // namespace qst
