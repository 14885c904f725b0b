#pragma once

#include "QSTToolKit/IncomingMessageType.h"

#include <string>

namespace qst {

// A monitoring push: restart the monitoring service, or open the evening reflection.
struct IncomingMonitoringMessage {
    // The event the payload names, or "triggeredEvent" for a general push.
    std::string eventName;
    // The payload's "id", or a fresh UUID text where the payload has none.
    std::string id;
    IncomingMessageType type = IncomingMessageType::restartMonitoring;

    friend bool operator==(const IncomingMonitoringMessage&, const IncomingMonitoringMessage&) = default;
};

} // namespace qst
