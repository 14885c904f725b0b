#include "devservice/DevServiceOptions.h"

#include <charconv>
#include <stdexcept>

namespace qst::dev {

namespace {

int portNumber(const std::string& text)
{
    int port = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
        throw std::invalid_argument("--port needs a number from 0 to 65535, not \"" + text + "\"");
    }
    return port;
}

} // namespace

DevServiceOptions DevServiceOptions::parse(const std::vector<std::string>& arguments)
{
    DevServiceOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::string value;
        bool hasValue = false;
        if (const auto equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name != "--port" && name != "--email" && name != "--password") {
            throw std::invalid_argument("unknown option \"" + name + "\"");
        }
        if (!hasValue) {
            if (i + 1 >= arguments.size()) {
                throw std::invalid_argument(name + " needs a value");
            }
            value = arguments[++i];
        }
        if (name == "--port") {
            options.port = portNumber(value);
        } else if (name == "--email") {
            if (value.find('@') == std::string::npos) {
                throw std::invalid_argument("--email needs an e-mail address, not \"" + value + "\"");
            }
            options.email = value;
        } else {
            if (value.empty()) {
                throw std::invalid_argument("--password cannot be empty");
            }
            options.password = value;
        }
    }
    return options;
}

std::string DevServiceOptions::usage()
{
    return "Usage: quellstay-devservice [--port N] [--email ADDRESS] [--password PASSWORD]\n"
           "\n"
           "Runs the Quellstay service in memory on 127.0.0.1 for development, with a demo account.\n"
           "\n"
           "  --port N             listen on port N (default "
        + std::to_string(kDefaultPort)
        + "; 0 picks a free port)\n"
          "  --email ADDRESS      the demo account's e-mail address (default "
        + std::string(kDefaultEmail)
        + ")\n"
          "  --password PASSWORD  the demo account's password (default "
        + std::string(kDefaultPassword)
        + ")\n"
          "  --help               show this text\n"
          "\n"
          "Point the application at it with QUELLSTAY_API_BASE_URL=<the base URL it prints>.\n"
          "SIGINT or SIGTERM stops it; everything it holds is forgotten.\n";
}

} // namespace qst::dev
