#pragma once

#include <optional>
#include <string>

namespace qst {

// The client of the hosted services (identity provider, analytics) that the application uses
// beside its own service, configured once at launch from its settings.
class HostedServicesClient {
public:
    virtual ~HostedServicesClient() = default;

    // Reads the settings and configures the client. Never fails: without usable settings the
    // client stays unconfigured and says so in the log.
    virtual void configure() = 0;

    // The OAuth client ID of the default application, which configures Google sign-in; none
    // before configure() or without one in the settings.
    virtual std::optional<std::string> defaultClientId() const = 0;
};

} // namespace qst
