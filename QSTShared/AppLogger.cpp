#include "QSTShared/AppLogger.h"

#include "QSTShared/SecretRedactor.h"
#include "QSTShared/SystemLogSink.h"

#include <string>

namespace qst {

AppLogger::AppLogger(spdlog::sink_ptr sink)
    : logger_(std::make_shared<spdlog::logger>(
        std::string(kSubsystem) + "/" + std::string(kCategory), sink ? std::move(sink) : SystemLogSink::shared()))
{
    logger_->set_level(spdlog::level::debug);
}

AppLogger::~AppLogger() = default;

AppLogger& AppLogger::shared()
{
    static AppLogger* const logger = new AppLogger();
    return *logger;
}

void AppLogger::info(std::string_view message, Where where)
{
    write(spdlog::level::info, message, where);
}

void AppLogger::debug(std::string_view message, Where where)
{
    write(spdlog::level::debug, message, where);
}

void AppLogger::error(std::string_view message, Where where)
{
    write(spdlog::level::err, message, where);
}

void AppLogger::write(spdlog::level::level_enum level, std::string_view message, const Where& where)
{
    if (!logger_->should_log(level)) {
        return;
    }
    const std::string text = SecretRedactor::redacted(message);
    const spdlog::source_loc source { where.file, where.line, where.function };
    logger_->log(source, level, "{}", text);
    if (level >= spdlog::level::err) {
        logger_->flush();
    }
}

} // namespace qst
