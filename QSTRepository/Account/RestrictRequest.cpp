#include "QSTRepository/Account/RestrictRequest.h"

#include "QSTShared/Date.h"
#include "QSTShared/QSTDateFormatters.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

namespace qst {

std::optional<Clock::TimePoint> RestrictRequest::parseCreated(std::string_view text)
{
    static const QRegularExpression kPattern(QStringLiteral(
        R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})\.([0-9]+)(?:(Z)|([+-])([0-9]{2}):([0-9]{2}))$)"));
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QRegularExpressionMatch match = kPattern.match(string);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    // Milliseconds from the first three fraction digits; further digits are below our precision.
    const QString fraction = (match.captured(7) + QStringLiteral("00")).left(3);
    const QTime time(number(4), number(5), number(6), fraction.toInt());
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    int offsetSeconds = 0;
    if (match.captured(8).isEmpty()) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = (hours * 60 + minutes) * 60 * (match.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    const QDateTime moment(date, time, QTimeZone(offsetSeconds));
    if (!moment.isValid()) {
        return std::nullopt;
    }
    return toTimePoint(moment);
}

std::string_view RestrictRequest::methodTitle() const
{
    switch (method) {
    case RestrictRequestMethod::delete_:
        return "Delete";
    case RestrictRequestMethod::update:
    case RestrictRequestMethod::configureTrigger:
        return "Edit";
    case RestrictRequestMethod::create:
        return "Create";
    case RestrictRequestMethod::logOut:
        return "Logout/Uninstall";
    case RestrictRequestMethod::deleteDevice:
        return "Delete device";
    case RestrictRequestMethod::deactivate:
        return "Deactivate";
    case RestrictRequestMethod::turnOffPartnerSMS:
        return "Disable SMS";
    }
    return "";
}

std::string RestrictRequest::methodAndType() const
{
    return std::string(enumText(method)) + " " + std::string(enumText(type));
}

void from_json(const Json& json, RestrictRequest& value)
{
    try {
        value.origin = optional<EarlierRequestDataModel>(json, "origin");
    } catch (const JsonDecodeError&) {
        value.origin.reset();
    }
    value.reason = optional<std::string>(json, "reason");
    value.requestId = required<std::string>(json, "requestId");
    const auto created = required<std::string>(json, "created");
    const auto moment = RestrictRequest::parseCreated(created);
    if (!moment) {
        throw JsonDecodeError("created", "Invalid date: " + created);
    }
    value.created = *moment;
    value.requestData = optional<RequestDataModel>(json, "request");
    value.type = required<RestrictMeType>(json, "type");
    value.method = required<RestrictRequestMethod>(json, "method");
    value.processed = optional<std::string>(json, "processed");
    value.status = optional<RestrictMeStatus>(json, "status");
    value.approveAt = optional<std::string>(json, "approveAt");
}

void to_json(Json& json, const RestrictRequest& value)
{
    json = JsonWriter()
               .put("origin", value.origin)
               .put("reason", value.reason)
               .put("requestId", value.requestId)
               .put("created", QSTDateFormatters::utc().string(toDateTime(value.created)))
               .put("approveAt", value.approveAt)
               .put("request", value.requestData)
               .put("type", value.type)
               .put("method", value.method)
               .put("processed", value.processed)
               .put("status", value.status)
               .take();
}

} // namespace qst
