#pragma once

#include "QSTPlatform/InstalledApplication.h"

#include <stop_token>
#include <vector>

namespace qst {

// Lists the applications installed on this machine. The scan reads the file system and loads
// icons: it is meant for a worker thread, and an instance may scan on several threads at once.
class InstalledApplicationScanner {
public:
    virtual ~InstalledApplicationScanner() = default;

    // The installed applications in the platform's order; nothing is merged or sorted. Never
    // fails: what cannot be read is left out. Once `stop` is requested the scan ends soon (between
    // two applications) with what it has found so far.
    virtual std::vector<InstalledApplication> scan(std::stop_token stop) const = 0;
};

} // namespace qst
