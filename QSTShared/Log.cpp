#include "QSTShared/Log.h"

#include <spdlog/sinks/stdout_sinks.h>

namespace qst {

spdlog::logger& appLog()
{
    static auto logger = [] {
        auto created = std::make_shared<spdlog::logger>("quellstay", std::make_shared<spdlog::sinks::stderr_sink_mt>());
        created->set_level(spdlog::level::debug);
        created->flush_on(spdlog::level::err);
        return created;
    }();
    return *logger;
}

} // namespace qst
