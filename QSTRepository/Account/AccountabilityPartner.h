#pragma once

#include "QSTRepository/Account/PhoneModel.h"
#include "QSTShared/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace qst {

// One accountability partner of the account.
struct AccountabilityPartner {
    // The named system colour in which partner lists draw a partner's initials; every partner
    // read from the service gets it. Not part of the JSON.
    static constexpr std::string_view kDefaultColor = "green";

    std::string id; // "_id"
    std::string email;
    std::string fullName;
    std::optional<PhoneModel> phoneModel;
    std::string color { kDefaultColor };

    // The abbreviated form of the full name: the first letter of the first name and of the last
    // ("Jane Doe" gives "JD", "Jane" gives "J"); empty when the name holds no word.
    std::string initials() const;
};

void from_json(const Json& json, AccountabilityPartner& value);
void to_json(Json& json, const AccountabilityPartner& value);

} // namespace qst
