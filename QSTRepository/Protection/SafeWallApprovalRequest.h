#pragma once

#include "QSTRepository/Protection/Recipient.h"
#include "QSTShared/Json.h"

#include <functional>
#include <string>

namespace qst {

// The approval request that goes with a change the primary partner must decide on. Request bodies
// do not nest it: each API client copies its keys beside the change's own.
struct SafeWallApprovalRequest {
    SafeWallApprovalRequest() = default;
    // A request whose confirmation text is the fixed affirmation sentence.
    SafeWallApprovalRequest(std::string reason, Recipient recipient);
    SafeWallApprovalRequest(std::string reason, Recipient recipient, std::string confirmationText);

    std::string reason;
    Recipient recipient;
    std::string confirmationText;

    bool operator==(const SafeWallApprovalRequest&) const = default;
};

void from_json(const Json& json, SafeWallApprovalRequest& value);
void to_json(Json& json, const SafeWallApprovalRequest& value);

} // namespace qst

template <> struct std::hash<qst::SafeWallApprovalRequest> {
    std::size_t operator()(const qst::SafeWallApprovalRequest& value) const noexcept;
};
