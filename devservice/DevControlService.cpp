#include "devservice/DevControlService.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace qst::dev {

namespace {

LoopbackService::Response text(int status, std::string body)
{
    LoopbackService::Response response;
    response.status = status;
    response.body = std::move(body) + "\n";
    response.contentType = "text/plain";
    return response;
}

// Request ids are made of letters, digits, '-' and '_'.
bool isRequestId(std::string_view id)
{
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '-' || c == '_';
    });
}

} // namespace

DevControlService::DevControlService(DevServiceModel& model, int port) : server_(port)
{
    server_.setRecording(false);
    server_.setHandler([&model](const LoopbackService::Request& request) { return handle(model, request); });
}

LoopbackService::Response DevControlService::handle(DevServiceModel& model, const LoopbackService::Request& request)
{
    const std::string_view path = request.path;
    if (request.method == "GET" && path == "/requests") {
        std::string lines;
        for (const std::string& line : model.waitingRestrictRequests()) {
            lines += line + "\n";
        }
        LoopbackService::Response response = text(200, "");
        response.body = lines;
        return response;
    }
    constexpr std::string_view prefix = "/requests/";
    if (request.method != "POST" || !path.starts_with(prefix)) {
        return text(404, "unknown control route; see GET /requests, POST /requests/<id>/approve or /reject");
    }
    const std::string_view rest = path.substr(prefix.size());
    const auto slash = rest.find('/');
    const std::string_view id = rest.substr(0, slash);
    const std::string_view action = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (!isRequestId(id) || (action != "approve" && action != "reject")) {
        return text(400, "POST /requests/<id>/approve or /requests/<id>/reject");
    }
    const bool approved = action == "approve";
    if (!model.decideRestrictRequest(std::string(id), approved)) {
        return text(404, "no waiting restrict request " + std::string(id));
    }
    return text(200, std::string(id) + (approved ? " approved" : " rejected"));
}

} // namespace qst::dev
