#include "QSTRepository/Account/DeviceSpecs.h"

namespace qst {

std::string DeviceSpecs::memoryText(std::uint64_t bytes)
{
    constexpr std::uint64_t kGigabyte = std::uint64_t { 1 } << 30;
    const std::uint64_t whole = bytes / kGigabyte;
    const std::uint64_t rest = bytes % kGigabyte;
    return std::to_string(whole + (rest >= kGigabyte / 2 ? 1 : 0)) + " GB";
}

void from_json(const Json& json, DeviceSpecs& value)
{
    value.memory = required<std::string>(json, "Memory");
    value.ram = required<std::string>(json, "RAM");
    value.id = optional<std::string>(json, "_id");
}

void to_json(Json& json, const DeviceSpecs& value)
{
    json = JsonWriter().put("Memory", value.memory).put("RAM", value.ram).put("_id", value.id).take();
}

} // namespace qst
