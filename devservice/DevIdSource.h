#pragma once

#include <cstdint>
#include <string>

namespace qst::dev {

// Identifiers as the service makes them: record ids of 24 lower-case hexadecimal digits, unique
// for the run, and access tokens from the system's random source. Not safe for concurrent use.
class DevIdSource {
public:
    DevIdSource();

    std::string next();

    // 64 hexadecimal digits, unguessable.
    static std::string token();

private:
    std::uint32_t prefix_;
    std::uint64_t counter_ = 0;
};

} // namespace qst::dev
