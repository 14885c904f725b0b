#pragma once

#include "QSTPlatform/ReleasableMapping.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace qst {

// The mappings of a text in the form of /proc/<pid>/smaps whose resident pages can be given back:
// backed by a file that still exists (a path, not a special or anonymous mapping, not a deleted
// file, memfd or device), not writable, not locked, and holding no private (copy-on-write) page,
// resident or swapped out, and at least one resident page. A mapping whose description is cut
// short or cannot be read is left out: only what is known to be safe is chosen.
std::vector<ReleasableMapping> releasableMappings(std::string_view smaps);

// Gives back to the system the resident pages of the code and read-only data of the program and
// its loaded libraries that releasableMappings() chooses. The pages stay in the system's file
// cache: the next use of one maps it again without reading the disk. Meant for an application that
// goes idle after its windows closed, whose pages of window code would otherwise stay resident
// until memory runs short. Returns how many bytes of resident file pages went (0 where the system
// offers no such thing). Logs the figure at debug level.
std::uint64_t releaseCleanFilePages();

} // namespace qst
