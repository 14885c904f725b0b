#include "devservice/DevelopmentService.h"

namespace qst::dev {

DevelopmentService::DevelopmentService(const DevServiceOptions& options, const Clock& clock)
    : model_(options.email, options.password, clock), server_(options.port)
{
    server_.setHandler([this](const LoopbackService::Request& request) { return model_.handle(request); });
}

} // namespace qst::dev
