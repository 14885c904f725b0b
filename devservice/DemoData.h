#pragma once

#include "devservice/DevAccount.h"
#include "devservice/DevIdSource.h"
#include "QSTShared/Clock.h"
#include "QSTShared/Json.h"

#include <string>
#include <vector>

namespace qst::dev {

// The records the development service starts with: the catalogue every account shares (default
// trigger words, safe words, interventions) and the accounts.
class DemoData {
public:
    // The default trigger words and the safe words: {"_id", "word"} each.
    static std::vector<Json> triggerWords(DevIdSource& ids);
    static std::vector<Json> safeWords(DevIdSource& ids);
    // The interventions the service offers; the first shows a blank screen.
    static std::vector<Json> interventions(DevIdSource& ids, Clock::TimePoint now);

    // The demo account: onboarding done, one partner who is the primary one and gets the
    // approval requests, a Safe Wall that waits an hour, protection on, three custom rules, two
    // custom words, a phone among its devices and two decided restrict requests.
    static DevAccount demoAccount(const std::string& email, const std::string& password,
        const std::vector<Json>& interventions, DevIdSource& ids, Clock::TimePoint now);

    // An account just signed up: at the start of onboarding, protection on, nothing else.
    static DevAccount newAccount(const std::string& email, const std::string& password, const std::string& firstName,
        const std::string& lastName, const std::string& timeZone, DevIdSource& ids, Clock::TimePoint now);

    // The service's date-time text of a moment.
    static std::string timeText(Clock::TimePoint moment);
};

} // namespace qst::dev
