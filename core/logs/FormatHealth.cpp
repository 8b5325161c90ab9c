#include "core/logs/FormatHealth.h"

#include "core/common/Saturating.h"

#include <algorithm>

namespace plovik {

namespace {

int64_t valueOr0(const std::map<std::string, int64_t>& counters, const std::string& key) {
    const auto found = counters.find(key);
    return found == counters.end() ? 0 : found->second;
}

int64_t sum(const std::vector<FormatHealth::TypeCount>& list) {
    int64_t total = 0;
    for (const auto& entry : list) total = satAdd(total, entry.count);
    return total;
}

}  // namespace

FormatHealth::FormatHealth(const std::map<std::string, int64_t>& counters)
    : lines(valueOr0(counters, "lines")), badLines(valueOr0(counters, "bad_lines")) {
    constexpr std::string_view kPrefix = "type:";
    std::vector<TypeCount> types;
    for (const auto& [name, count] : counters) {
        if (name.starts_with(kPrefix)) types.push_back({name.substr(kPrefix.size()), count});
    }
    // Most lines first; equal counts by type. Byte order of UTF-8 is the order of the Unicode scalars.
    std::sort(types.begin(), types.end(), [](const TypeCount& a, const TypeCount& b) {
        return a.count != b.count ? a.count > b.count : a.type < b.type;
    });
    for (auto& entry : types) {
        const bool known = std::find(knownTypes.begin(), knownTypes.end(), entry.type) != knownTypes.end();
        (known ? used : other).push_back(std::move(entry));
    }
}

int64_t FormatHealth::usedLines() const {
    return sum(used);
}

int64_t FormatHealth::otherLines() const {
    return sum(other);
}

std::optional<double> FormatHealth::badShare() const {
    if (lines <= 0) return std::nullopt;
    return static_cast<double>(badLines) / static_cast<double>(lines);
}

}  // namespace plovik
