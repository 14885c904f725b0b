#pragma once

#include <QVariantMap>

#include <optional>
#include <string>

namespace qst {

// Version information of the application bundle, read from its information dictionary
// ("CFBundleShortVersionString" and "CFBundleVersion"). A value that is missing or not a text
// counts as absent.
class Bundle {
public:
    explicit Bundle(QVariantMap info = {});

    // The application's own bundle, from the project version and build number of this build.
    static const Bundle& main();

    std::optional<std::string> shortVersion() const;
    std::optional<std::string> buildNumber() const;
    // "2.3 (41)"; "0.0.0" and "0" stand in for absent values.
    std::string versionString() const;
    // "Version 2.3".
    std::string versionLabel() const;

private:
    std::optional<std::string> text(const char* key) const;

    QVariantMap info_;
};

} // namespace qst
