#pragma once

#include <QString>

#include <optional>

namespace qst {

// Finds installed applications by their application identifier.
class ApplicationLocator {
public:
    virtual ~ApplicationLocator();

    // Where the application with this identifier is installed; none when it is not.
    virtual std::optional<QString> applicationLocation(const QString& bundleIdentifier) const = 0;
};

} // namespace qst
