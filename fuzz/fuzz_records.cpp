// The small parsers the chat log reader calls for single values: shell command lines, base64 image
// headers, cost-state objects and health counters. The base64 reader, which decodes only what the
// header needs, is checked against a plain decoding of the whole text.
#include "core/common/Json.h"
#include "core/logs/ChatLog.h"
#include "core/logs/CostState.h"
#include "core/logs/FormatHealth.h"
#include "core/logs/ImageHeader.h"
#include "core/logs/ShellCommand.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace plovik;

namespace {

// The base64 rules written out the plain way: cut to whole groups of four bytes, keep the alphabet
// and "=", fail on a count that is no multiple of 4, more than two "=" or a character after an "=".
std::optional<ImageHeader::ImageSize> plainSizeFromBase64(std::string_view data) {
    if (data.size() < 4) return std::nullopt;
    data = data.substr(0, data.size() - data.size() % 4);
    static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string kept;
    for (char c : data) {
        if (c == '=' || kAlphabet.find(c) != std::string_view::npos) kept += c;
    }
    const size_t firstPad = kept.find('=');
    if (kept.size() % 4 != 0) return std::nullopt;
    if (firstPad != std::string::npos) {
        if (kept.size() - firstPad > 2 || kept.find_first_not_of('=', firstPad) != std::string::npos)
            return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < kept.size(); i += 4) {
        uint32_t bits = 0;
        for (size_t k = 0; k < 4; ++k) {
            const size_t v = kept[i + k] == '=' ? 0 : kAlphabet.find(kept[i + k]);
            bits = (bits << 6) | static_cast<uint32_t>(v);
        }
        bytes.push_back(static_cast<uint8_t>(bits >> 16));
        bytes.push_back(static_cast<uint8_t>(bits >> 8));
        bytes.push_back(static_cast<uint8_t>(bits));
    }
    bytes.resize(bytes.size() - (firstPad == std::string::npos ? 0 : kept.size() - firstPad));
    return ImageHeader::sizeFromBytes(bytes);
}

void checkCommand(std::string_view line) {
    for (const ShellCommand::Command& command : ShellCommand::tokenize(line)) {
        PLOVIK_FUZZ_CHECK(!command.empty());
        for (const ShellCommand::Stage& stage : command) PLOVIK_FUZZ_CHECK(!stage.empty());
    }
    if (const auto name = commandName(line)) {
        PLOVIK_FUZZ_CHECK(!name->name.empty());
        PLOVIK_FUZZ_CHECK(!quietHint(name->name).empty());
    }
}

void checkImage(std::string_view text, const uint8_t* data, size_t size) {
    const auto size64 = ImageHeader::sizeFromBase64(text);
    PLOVIK_FUZZ_CHECK(size64 == plainSizeFromBase64(text));
    for (const auto& imageSize : {size64, ImageHeader::sizeFromBytes({data, size})}) {
        const auto tokens = ImageHeader::estimatedTokens(imageSize);
        PLOVIK_FUZZ_CHECK(tokens.has_value() == imageSize.has_value());
        if (tokens) PLOVIK_FUZZ_CHECK(*tokens >= 0 && *tokens <= 1533);
    }
}

void checkJson(std::string_view text) {
    thread_local JsonDecoder decoder;
    const JsonRef root = decoder.decode(text);
    if (!root.exists()) return;
    // Which long log lines are decoded rests on this count being the walk's.
    PLOVIK_FUZZ_CHECK(JsonDecoder::measure(text).nodes == root.node()->size);
    (void)isBackgroundModel(text);
    for (const std::optional<int64_t> at : {std::optional<int64_t>{}, std::optional<int64_t>{1700000000000000}}) {
        const auto record = parseCostState(root, at);
        if (!record) continue;
        PLOVIK_FUZZ_CHECK(record->at == at);
        PLOVIK_FUZZ_CHECK(record->usd.size() == record->webSearches.size());
        for (const auto& [model, usd] : record->usd) (void)isBackgroundModel(model);
        PLOVIK_FUZZ_CHECK(decodeCostRecords(encodeCostRecords({*record})) == std::vector<CostRecord>{*record});
    }
    std::map<std::string, int64_t> counters;
    for (const JsonRef member : root.children()) counters[std::string(member.key())] = member.asCount();
    const FormatHealth health(counters);
    for (const auto* list : {&health.used, &health.other}) {
        for (size_t i = 1; i < list->size(); ++i) PLOVIK_FUZZ_CHECK((*list)[i - 1].count >= (*list)[i].count);
    }
    (void)health.usedLines();
    (void)health.otherLines();
    (void)health.badShare();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkCommand(text);
    checkImage(text, data, size);
    checkJson(text);
    return 0;
}
