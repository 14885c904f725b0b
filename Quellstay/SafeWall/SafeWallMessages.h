#pragma once

#include <QString>

#include <exception>
#include <string_view>

namespace qst {

// The messages that the gate's and the settings' view models publish as their error (an alert
// titled with the message) or banner, and how a caught error reaches the alert.
struct SafeWallMessages {
    static constexpr std::string_view unexpectedNavigationMode = "Unexpected navigation mode.";
    static constexpr std::string_view invalidModeForApproval = "Invalid mode for approval.";
    static constexpr std::string_view selfAccountable
        = "Your Safe Wall is self-accountable, so this change can\u2019t be unlocked here. Change your Safe Wall "
          "settings first.";
    static constexpr std::string_view noWaitKnown
        = "Your Safe Wall wait time isn\u2019t known, so this change can\u2019t be unlocked. Refresh your Safe Wall "
          "settings and try again.";
    // A weakening change asked for before the Safe Wall's settings came (they are being fetched).
    static constexpr std::string_view settingsNotLoaded
        = "Your Safe Wall settings haven\u2019t loaded yet. Try again in a moment.";
    static constexpr std::string_view waitNotPassed = "The wait has not passed yet.";
    static constexpr std::string_view alreadyRunning = "This change is already being sent.";
    static constexpr std::string_view alreadySent = "This change has already been sent.";
    static constexpr std::string_view cancelled = "This change was cancelled.";
    // The countdown's sub-heading once the wait has passed while the service refuses the session.
    static constexpr std::string_view heldForRefusedSession
        = "Your wait has passed. Quellstay\u2019s service refused your sign-in, so this change is sent as soon as "
          "you sign in again.";
    static constexpr std::string_view selectPartner = "Please select an accountability partner";
    static constexpr std::string_view enterMessage = "Please enter a message";
    static constexpr std::string_view reasonTooLong = "Please keep the reason within 1,000 characters.";
    static constexpr std::string_view missingPartner = "Missing partner information.";
    static constexpr std::string_view noPartnerForApproval
        = "Add an accountability partner before choosing approval from your partner.";
    static constexpr std::string_view noWaitChosen = "Please choose how long to wait.";
    static constexpr std::string_view settingsUpdated = "Settings were updated successfully.";
    // For a failure that does not describe itself.
    static constexpr std::string_view unknownFailure = "The change could not be sent.";

    static QString text(std::string_view message) { return QString::fromUtf8(message.data(), message.size()); }
    // `message` as the error of an alert (a SessionError).
    static std::exception_ptr error(std::string_view message);
    // A caught error as an alert shows it: one that describes itself stays as it is, and an
    // answer that could not be read says so (shownFailure); any other becomes a SessionError with
    // its what() (unknownFailure for one that is no std::exception), so that no failure goes unseen.
    static std::exception_ptr shown(const std::exception_ptr& failure);
};

} // namespace qst
