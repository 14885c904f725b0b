#pragma once

#include "QSTRepository/Account/EarlierRequestDataModel.h"
#include "QSTRepository/Account/RequestDataModel.h"
#include "QSTRepository/Account/RestrictMeStatus.h"
#include "QSTRepository/Account/RestrictMeType.h"
#include "QSTRepository/Account/RestrictRequestMethod.h"
#include "QSTShared/Clock.h"
#include "QSTShared/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace qst {

// A protection-weakening change that waits for, or has received, a partner's decision. Two
// requests are equal when their request ids are; the request id is the record's identity.
//
// "created" is read as an ISO 8601 date-time with fractional seconds and a zone ("Z" or an offset
// such as "+02:00"); any other text fails the record with "Invalid date: " + the text.
struct RestrictRequest {
    std::optional<EarlierRequestDataModel> origin; // a value that does not read is left out
    std::optional<std::string> reason;
    std::optional<std::string> approveAt; // kept as text
    std::string requestId;
    Clock::TimePoint created;
    std::optional<RequestDataModel> requestData; // "request"
    RestrictMeType type = RestrictMeType::restrictMe;
    RestrictRequestMethod method = RestrictRequestMethod::update;
    std::optional<std::string> processed; // kept as text
    std::optional<RestrictMeStatus> status;

    const std::string& id() const noexcept { return requestId; }
    bool operator==(const RestrictRequest& other) const { return requestId == other.requestId; }

    // The display title of the method: "Delete", "Edit", "Create", "Logout/Uninstall"...
    std::string_view methodTitle() const;
    // The method's text, a blank and the type's text, e.g. "logOut restrictMe".
    std::string methodAndType() const;

    // The instant of an ISO 8601 date-time text with fractional seconds; no value for any other text.
    static std::optional<Clock::TimePoint> parseCreated(std::string_view text);
};

void from_json(const Json& json, RestrictRequest& value);
void to_json(Json& json, const RestrictRequest& value);

} // namespace qst
