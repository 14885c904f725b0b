#include "QSTPlatform/ResidentPages.h"

#include <charconv>
#include <optional>

namespace qst {

namespace {

constexpr std::string_view smapsBlanks = " \t";

std::string_view trimmedSmapsText(std::string_view text)
{
    const auto first = text.find_first_not_of(smapsBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(smapsBlanks);
    return text.substr(first, last - first + 1);
}

// Splits off the next blank-separated word of `text`.
std::string_view nextSmapsWord(std::string_view& text)
{
    text = text.substr(std::min(text.size(), text.find_first_not_of(smapsBlanks)));
    const auto end = std::min(text.size(), text.find_first_of(smapsBlanks));
    const auto word = text.substr(0, end);
    text = text.substr(end);
    return word;
}

template <typename Number> std::optional<Number> parseSmapsNumber(std::string_view text, int base)
{
    Number value {};
    const auto* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value, base);
    if (text.empty() || error != std::errc {} || end != last) {
        return std::nullopt;
    }
    return value;
}

// One mapping's description as far as it was read.
struct SmapsRecord {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    bool writable = false;
    std::string_view path;
    std::optional<std::uint64_t> rssKiB;
    std::optional<std::uint64_t> anonymousKiB;
    std::optional<std::uint64_t> swapKiB;
    std::optional<std::uint64_t> lockedKiB;
    // The last line of a record: its presence says the record was read to its end.
    bool sawFlags = false;
    // VmFlags that mark a mapping madvise must not touch: locked, device memory, huge pages.
    bool specialFlags = false;
    bool damaged = false;
};

// "7f0e5c000000-7f0e5c021000 r-xp 00000000 fe:00 1234    /usr/lib/libfoo.so.1"
std::optional<SmapsRecord> parseSmapsHeader(std::string_view line)
{
    SmapsRecord record;
    const auto range = nextSmapsWord(line);
    const auto dash = range.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto start = parseSmapsNumber<std::uintptr_t>(range.substr(0, dash), 16);
    const auto end = parseSmapsNumber<std::uintptr_t>(range.substr(dash + 1), 16);
    if (!start || !end || *start >= *end) {
        return std::nullopt;
    }
    const auto permissions = nextSmapsWord(line);
    if (permissions.size() != 4 || (permissions[1] != 'w' && permissions[1] != '-')) {
        return std::nullopt;
    }
    const auto offset = nextSmapsWord(line);
    const auto device = nextSmapsWord(line);
    const auto inode = nextSmapsWord(line);
    if (!parseSmapsNumber<std::uint64_t>(offset, 16) || device.find(':') == std::string_view::npos
        || !parseSmapsNumber<std::uint64_t>(inode, 10)) {
        return std::nullopt;
    }
    record.start = *start;
    record.end = *end;
    record.writable = permissions[1] == 'w';
    // The path is the rest of the line; it may hold blanks of its own.
    record.path = trimmedSmapsText(line);
    return record;
}

// "Rss:                  24 kB"
std::optional<std::uint64_t> parseSmapsKiB(std::string_view value)
{
    const auto number = nextSmapsWord(value);
    if (nextSmapsWord(value) != "kB" || !trimmedSmapsText(value).empty()) {
        return std::nullopt;
    }
    return parseSmapsNumber<std::uint64_t>(number, 10);
}

void readSmapsField(SmapsRecord& record, std::string_view name, std::string_view value)
{
    const auto setKiB = [&](std::optional<std::uint64_t>& field) {
        field = parseSmapsKiB(value);
        record.damaged = record.damaged || !field;
    };
    if (name == "Rss") {
        setKiB(record.rssKiB);
    } else if (name == "Anonymous") {
        setKiB(record.anonymousKiB);
    } else if (name == "Swap") {
        setKiB(record.swapKiB);
    } else if (name == "Locked") {
        setKiB(record.lockedKiB);
    } else if (name == "VmFlags") {
        record.sawFlags = true;
        while (!value.empty()) {
            const auto flag = nextSmapsWord(value);
            // lo: locked; io, pf: device memory; ht: huge-page file system.
            if (flag == "lo" || flag == "io" || flag == "pf" || flag == "ht") {
                record.specialFlags = true;
            }
        }
    }
}

// A path of a file that stays on disk: not [heap], [stack], [vdso] and the like, not an
// anonymous mapping, not a file deleted since, a memfd or a System V segment (both shown as
// deleted), nor a device's memory.
bool isBackedByAFileOnDisk(std::string_view path)
{
    constexpr std::string_view deleted = " (deleted)";
    return path.starts_with('/') && !path.ends_with(deleted) && !path.starts_with("/memfd:")
        && !path.starts_with("/dev/") && !path.starts_with("/SYSV");
}

std::optional<ReleasableMapping> releasableFrom(const SmapsRecord& record)
{
    // The fields the kernel always writes must all be there: a record cut short says nothing.
    if (record.damaged || !record.rssKiB || !record.anonymousKiB || !record.swapKiB || !record.lockedKiB
        || !record.sawFlags) {
        return std::nullopt;
    }
    if (record.writable || !isBackedByAFileOnDisk(record.path) || *record.anonymousKiB != 0 || *record.swapKiB != 0
        || *record.lockedKiB != 0 || record.specialFlags || *record.rssKiB == 0) {
        return std::nullopt;
    }
    return ReleasableMapping { record.start, record.end, *record.rssKiB * 1024, std::string(record.path) };
}

} // namespace

std::vector<ReleasableMapping> releasableMappings(std::string_view smaps)
{
    std::vector<ReleasableMapping> mappings;
    std::optional<SmapsRecord> current;
    const auto finish = [&] {
        if (current) {
            if (auto mapping = releasableFrom(*current)) {
                mappings.push_back(std::move(*mapping));
            }
        }
        current.reset();
    };
    while (!smaps.empty()) {
        const auto lineEnd = std::min(smaps.size(), smaps.find('\n'));
        const auto line = smaps.substr(0, lineEnd);
        smaps = smaps.substr(std::min(smaps.size(), lineEnd + 1));
        if (trimmedSmapsText(line).empty()) {
            continue;
        }
        auto rest = line;
        const auto first = nextSmapsWord(rest);
        if (first.ends_with(':')) {
            if (current) {
                readSmapsField(*current, first.substr(0, first.size() - 1), rest);
            }
            continue;
        }
        finish();
        // A line that is neither a field nor a mapping's header: what follows it, up to the next
        // header, belongs to no known mapping.
        current = parseSmapsHeader(line);
    }
    finish();
    return mappings;
}

#if !(defined(__linux__) && defined(__GLIBC__))
std::uint64_t releaseCleanFilePages()
{
    return 0;
}
#endif

} // namespace qst
