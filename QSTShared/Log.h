#pragma once

// The logging facility every part of the application logs through.
//
//   QST_LOG_ERROR("Fetch failed: {}", error.what());
//   QST_LOG_INFO("Observation started with {} rules", rules.size());
//
// Each record carries the source file, function and line. Values are format arguments (fmt
// syntax), never pasted into the format string. Tokens, passwords and other secrets are never
// logged; the hub masks bearer tokens, JWTs and token or password values that slip through all
// the same.
//
// Records go to the sinks of the hub (QSTShared/LogHub.h): error records synchronously and
// flushed, the others through the hub's writer thread.

#include <QByteArray>
#include <QString>

#include <spdlog/fmt/fmt.h>
#include <spdlog/spdlog.h>

#include <string_view>

namespace qst {

// The application's logger, in front of LogHub::shared(). Until a sink is added to the hub it
// writes to standard error.
spdlog::logger& appLog();

} // namespace qst

template <> struct fmt::formatter<QString> : fmt::formatter<std::string_view> {
    template <typename FormatContext> auto format(const QString& value, FormatContext& context) const
    {
        const QByteArray utf8 = value.toUtf8();
        return fmt::formatter<std::string_view>::format(
            std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), context);
    }
};

#define QST_LOG_ERROR(...) SPDLOG_LOGGER_CALL((&::qst::appLog()), spdlog::level::err, __VA_ARGS__)
#define QST_LOG_WARNING(...) SPDLOG_LOGGER_CALL((&::qst::appLog()), spdlog::level::warn, __VA_ARGS__)
#define QST_LOG_INFO(...) SPDLOG_LOGGER_CALL((&::qst::appLog()), spdlog::level::info, __VA_ARGS__)
#define QST_LOG_DEBUG(...) SPDLOG_LOGGER_CALL((&::qst::appLog()), spdlog::level::debug, __VA_ARGS__)
