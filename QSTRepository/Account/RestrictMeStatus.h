#pragma once

#include "QSTShared/Json.h"

namespace qst {

// A partner's decision on a restrict request.
enum class RestrictMeStatus { approved, rejected };

template <> struct JsonEnumTraits<RestrictMeStatus> {
    static constexpr std::string_view name = "RestrictMeStatus";
    static constexpr std::array cases {
        std::pair { RestrictMeStatus::approved, std::string_view("approved") },
        std::pair { RestrictMeStatus::rejected, std::string_view("rejected") },
    };
};

} // namespace qst
