// quellstay-devservice: the Quellstay service in memory on 127.0.0.1, for running the
// application where the real service cannot be reached.

#include "devservice/DevelopmentService.h"

#include <csignal>
#include <iostream>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::mutex outputMutex;

void say(const std::string& line)
{
    const std::lock_guard lock(outputMutex);
    std::cout << line << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    using qst::dev::DevServiceOptions;

    qst::dev::DevServiceOptions options;
    try {
        options = DevServiceOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::cerr << "quellstay-devservice: " << error.what() << "\n\n" << DevServiceOptions::usage();
        return 2;
    }
    if (options.help) {
        std::cout << DevServiceOptions::usage();
        return 0;
    }

    // The signals that stop the service are taken by sigwait below, never by a handler: blocked
    // here, before any thread starts, so that every thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::optional<qst::dev::DevelopmentService> service;
    try {
        service.emplace(options);
    } catch (const std::runtime_error& error) {
        std::cerr << "quellstay-devservice: " << error.what()
                  << (options.port != 0 ? " (is it in use? --port 0 picks a free one)" : "") << std::endl;
        return 1;
    }
    // A long run keeps no copy of the requests; each one is told on a line instead.
    service->server().setRecording(false);
    service->model().setNoteSink([](const std::string& line) { say("  " + line); });
    service->server().setHandler([&service](const qst::dev::LoopbackService::Request& request) {
        auto response = service->model().handle(request);
        say(request.method + " " + request.path + " " + std::to_string(response.status));
        return response;
    });

    say("Quellstay development service (in memory; SIGINT or SIGTERM stops it)");
    say("base URL: " + service->baseUrl());
    say("e-mail:   " + options.email);
    say("password: " + options.password);
    say("Run the application with QUELLSTAY_API_BASE_URL=" + service->baseUrl());

    int signal = 0;
    sigwait(&stopSignals, &signal);
    service->server().stop();
    say(std::string("stopped on ") + (signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP"));
    return 0;
}
