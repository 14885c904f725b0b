#pragma once

namespace qst {

// What the receiver of a monitoring push should do.
enum class IncomingMessageType {
    restartMonitoring,
    openEveningReflection,
};

} // namespace qst
