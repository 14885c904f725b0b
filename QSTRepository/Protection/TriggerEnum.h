#pragma once

#include "QSTShared/Json.h"

namespace qst {

// The kind of a trigger, as the service reports it.
enum class TriggerEnum { base, other };

template <> struct JsonEnumTraits<TriggerEnum> {
    static constexpr std::string_view name = "TriggerEnum";
    static constexpr std::array cases { std::pair { TriggerEnum::base, std::string_view("base") },
        std::pair { TriggerEnum::other, std::string_view("other") } };
};

} // namespace qst
