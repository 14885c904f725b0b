// Feeds arbitrary bytes to the decoders of the protection configuration and of the custom rules.
// Bad input may only end in a JsonDecodeError. Whatever decodes must encode, decode again to the
// same value, and give its display texts without failing.

#include "QSTRepository/Protection/BlockerAndMonitorSettings.h"
#include "QSTRepository/Protection/TriggerBlockerConfig.h"
#include "QSTRepository/Protection/TriggerBlockModel.h"
#include "QSTShared/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using namespace qst;

[[noreturn]] void fault(const char* what)
{
    std::fprintf(stderr, "fuzz fault: %s\n", what);
    std::abort();
}

void exerciseDisplay(const TriggerBlockModel& rule)
{
    (void)rule.summaryText();
    (void)rule.startTimeText();
    (void)rule.endTimeText();
    (void)TriggerBlockModel::durationText(rule.howLong);
    if (rule.timeIntervals) {
        for (const auto& window : *rule.timeIntervals) {
            (void)window.startDate();
            (void)window.endDate();
            for (const auto& day : window.days) {
                const auto number = TriggerTimeInterval::weekdayNumber(day);
                if (number && (*number < 1 || *number > 7)) {
                    fault("weekday number out of range");
                }
            }
        }
    }
}

void exerciseDisplay(const std::vector<TriggerBlockModel>& rules)
{
    for (const auto& rule : rules) {
        exerciseDisplay(rule);
    }
}

void exerciseDisplay(const BlockerAndMonitorSettings& settings)
{
    (void)settings.hasAdultWebsitesRule();
    if (settings.customRules) {
        exerciseDisplay(*settings.customRules);
    }
}

void exerciseDisplay(const TriggerBlockerConfig&)
{
}

template <typename T> void check(const Json& json)
{
    std::optional<T> value;
    try {
        value = decodeJson<T>(json);
    } catch (const JsonDecodeError&) {
        return;
    }
    exerciseDisplay(*value);

    // Decoded texts are valid UTF-8 and every value was read strictly: encoding cannot fail, and
    // what it writes reads back to the same value.
    const QByteArray first = dumpJson(encodeJson(*value));
    T again;
    try {
        again = decodeJson<T>(first);
    } catch (const JsonDecodeError& error) {
        std::fprintf(stderr, "%s\n%s\n", error.what(), first.constData());
        fault("an encoded value does not decode");
    }
    if (dumpJson(encodeJson(again)) != first) {
        fault("an encoded value decodes to another value");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Json json;
    try {
        json = parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const JsonDecodeError&) {
        return 0;
    }
    check<TriggerBlockerConfig>(json);
    check<std::vector<TriggerBlockModel>>(json);
    check<TriggerBlockModel>(json);
    check<BlockerAndMonitorSettings>(json);
    return 0;
}
