#pragma once

#include "devservice/DevServiceModel.h"
#include "devservice/LoopbackService.h"

namespace qst::dev {

// The partner's side of the development service, on a loopback port of its own, apart from the
// routes the application calls:
//   GET  /requests               the restrict requests that wait, one per line
//                                ("<requestId> <method> <type> <e-mail address>")
//   POST /requests/<id>/approve  the partner approves the waiting request <id>
//   POST /requests/<id>/reject   the partner rejects it
// For example: curl -X POST <control URL>/requests/<id>/approve
class DevControlService {
public:
    // Listens on 127.0.0.1 at `port` (0: a free one); `model` must outlive the service. Fails
    // with std::runtime_error when the port cannot be bound.
    explicit DevControlService(DevServiceModel& model, int port = 0);

    LoopbackService& server() { return server_; }
    std::string baseUrl() const { return server_.baseUrl(); }

    // The answer to one control request.
    static LoopbackService::Response handle(DevServiceModel& model, const LoopbackService::Request& request);

private:
    LoopbackService server_;
};

} // namespace qst::dev
