#pragma once

// An application locator that knows the applications the test installs.
//
// Header-only, so that test programs that link QSTPlatform can use it while QSTTestSupport does
// not depend on QSTPlatform.

#include "QSTPlatform/ApplicationLocator.h"

#include <QHash>

namespace qst::test {

class FakeApplicationLocator : public ApplicationLocator {
public:
    // Install locations by application identifier.
    QHash<QString, QString> installed;

    std::optional<QString> applicationLocation(const QString& bundleIdentifier) const override
    {
        const auto it = installed.constFind(bundleIdentifier);
        if (it == installed.constEnd()) {
            return std::nullopt;
        }
        return *it;
    }
};

} // namespace qst::test
