#pragma once

#include <atomic>

namespace qst::bench {

// What the process has asked of the file system since the start, counted by the definitions of
// FileCallCounter.cpp (linked into a benchmark, they stand in front of the C library's).
struct FileCallCounter {
    // Calls that name a path: stat, lstat, statx, access, open, opendir.
    static std::atomic<long long> paths;
    // Entries read from open folders (readdir).
    static std::atomic<long long> folderEntries;
};

} // namespace qst::bench
