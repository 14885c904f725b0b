#pragma once

#include <cstdint>
#include <string>

namespace qst {

// A mapping of the process whose resident pages can be dropped without losing anything: read from
// a file that stays on disk, never written by the process, with no private copy of any page.
struct ReleasableMapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    // How much of it is resident, in bytes.
    std::uint64_t residentBytes = 0;
    std::string path;

    bool operator==(const ReleasableMapping&) const = default;
};

} // namespace qst
