#pragma once

#include "devservice/DevServiceModel.h"
#include "devservice/DevServiceOptions.h"
#include "devservice/LoopbackService.h"
#include "QSTShared/Clock.h"

#include <string>

namespace qst::dev {

// The development service: the in-memory model of the service answering on a loopback server.
// Tests run it in their own process; quellstay-devservice runs it on its own. Answers scripted on
// the server come before the model's.
class DevelopmentService {
public:
    explicit DevelopmentService(const DevServiceOptions& options = {}, const Clock& clock = Clock::system());

    DevelopmentService(const DevelopmentService&) = delete;
    DevelopmentService& operator=(const DevelopmentService&) = delete;

    LoopbackService& server() { return server_; }
    DevServiceModel& model() { return model_; }
    std::string baseUrl() const { return server_.baseUrl(); }

private:
    DevServiceModel model_; // before the server, which calls it until it stops
    LoopbackService server_;
};

} // namespace qst::dev
