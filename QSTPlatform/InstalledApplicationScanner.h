#pragma once

#include "QSTPlatform/InstalledApplication.h"

#include <vector>

namespace qst {

// Lists the applications installed on this machine. The scan reads the file system and loads
// icons: it is meant for a worker thread, and an instance may scan on several threads at once.
class InstalledApplicationScanner {
public:
    virtual ~InstalledApplicationScanner() = default;

    // The installed applications in the platform's order; nothing is merged or sorted. Never
    // fails: what cannot be read is left out.
    virtual std::vector<InstalledApplication> scan() const = 0;
};

} // namespace qst
