#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace qst {

// An entry of a URL table: its text is made on first read from the base URL of the ApiEnv in
// force at that moment followed by the entry's fixed path, and kept for the life of the process,
// so a later change of environment does not reach it. Safe against concurrent first reads.
class LazyURL {
public:
    explicit LazyURL(std::string path);

    // The entry's text, made now if this is the first read.
    std::string text() const;

    // Forgets every entry's text, so that the next read takes the environment and base URL anew.
    // For tests that point the tables at a fake service.
    static void resetAll();

private:
    std::string path_;
    mutable std::mutex mutex_;
    mutable std::string text_;
    mutable std::uint64_t generation_ = 0;
};

} // namespace qst
