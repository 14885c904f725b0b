#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qst::dev {

// The command line of the development service.
struct DevServiceOptions {
    static constexpr int kDefaultPort = 8765;
    static constexpr std::string_view kDefaultEmail = "demo@quellstay.test";
    static constexpr std::string_view kDefaultPassword = "quellstay-demo";

    int port = kDefaultPort; // 0: a free port
    std::string email { kDefaultEmail };
    std::string password { kDefaultPassword };
    bool help = false;

    // Reads "--port N", "--email E", "--password P" (also "--name=value") and "--help".
    // Fails with std::invalid_argument, whose message says what is wrong, for anything else.
    static DevServiceOptions parse(const std::vector<std::string>& arguments);

    static std::string usage();
};

} // namespace qst::dev
