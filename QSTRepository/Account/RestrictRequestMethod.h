#pragma once

#include "QSTShared/Json.h"

namespace qst {

// The action a restrict request asks for; travels as the case name ("delete" as the first).
enum class RestrictRequestMethod {
    delete_,
    update,
    create,
    logOut,
    deleteDevice,
    deactivate,
    configureTrigger,
    turnOffPartnerSMS,
};

template <> struct JsonEnumTraits<RestrictRequestMethod> {
    static constexpr std::string_view name = "RestrictRequestMethod";
    static constexpr std::array cases {
        std::pair { RestrictRequestMethod::delete_, std::string_view("delete") },
        std::pair { RestrictRequestMethod::update, std::string_view("update") },
        std::pair { RestrictRequestMethod::create, std::string_view("create") },
        std::pair { RestrictRequestMethod::logOut, std::string_view("logOut") },
        std::pair { RestrictRequestMethod::deleteDevice, std::string_view("deleteDevice") },
        std::pair { RestrictRequestMethod::deactivate, std::string_view("deactivate") },
        std::pair { RestrictRequestMethod::configureTrigger, std::string_view("configureTrigger") },
        std::pair { RestrictRequestMethod::turnOffPartnerSMS, std::string_view("turnOffPartnerSMS") },
    };
};

} // namespace qst
