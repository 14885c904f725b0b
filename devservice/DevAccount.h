#pragma once

#include "QSTShared/Json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qst::dev {

// One account of the development service with everything the service keeps about it, as the
// documents it sends. Lives in memory for the run.
struct DevAccount {
    // An accountability partner and the partner's notification settings.
    struct Partner {
        Json record; // "_id", "email", "fullName", optional "phoneModel"
        Json notificationsSetings; // optional "email" and "sms" texts
    };

    Json user; // the user record, without its "devices" list (made from `devices` when sent)
    // The protection configuration document without its "safeWall" part, which is kept apart.
    Json config;
    std::optional<Json> safeWall; // "_id", "unlockRule", "waitTime"
    std::optional<std::string> primaryPartner; // a partner's id
    std::vector<Partner> partners;
    std::vector<Json> rules; // trigger blocks
    Json customWords; // the custom trigger-words document
    std::vector<Json> devices;
    std::vector<Json> restrictRequests;
    std::vector<Json> journalEntries;
    std::vector<Json> incidentEntries;
    std::vector<Json> serviceStatusEvents; // log-in and log-out events, as received
    std::vector<Json> statistics; // trigger statistics and activities, as received

    // The password is kept only as a salted hash.
    void setPassword(std::string_view password);
    bool checkPassword(std::string_view password) const;

    const std::string& id() const;
    const std::string& email() const;

private:
    std::string passwordSalt_;
    std::string passwordHash_;
};

} // namespace qst::dev
