/*
 * Test helpers for reading JSON documents by path and for building chat logs by hand. at() walks
 * object keys and "#n" array steps; intAt, doubleAt, isNullAt and keysOf read the value it
 * reaches, with std::get throwing when the payload type differs. reply() makes one Reply whose
 * context is the sum of its three input counts. chat() puts replies into a ChatLog for
 * "-home-me-app" and passes it through finish(), which needs the replies already in time order.
 */
#pragma once

#include "core/common/Instant.h"
#include "core/common/JSONValue.h"
#include "core/logs/ChatLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace plovik::testing {

// The value under a path of object keys; "#n" steps into element n of an array. Throws when a step is missing.
inline const JSONValue& at(const JSONValue& value, std::initializer_list<std::string_view> path) {
    const JSONValue* current = &value;
    for (std::string_view step : path) {
        if (step.starts_with("#")) {
            const auto& array = std::get<JSONValue::Array>(current->payload());
            // Text after "#" that is not a number makes stoul throw, and an index past the end
            // makes array.at throw std::out_of_range.
            current = &array.at(std::stoul(std::string(step.substr(1))));
            continue;
        }
        const auto& object = std::get<JSONValue::Object>(current->payload());
        const JSONValue* found = nullptr;
        // With no break, a duplicate key resolves to its last occurrence.
        for (const auto& [key, member] : object)
            if (key == step) found = &member;
        if (!found) throw std::out_of_range("no member " + std::string(step));
        current = found;
    }
    return *current;
}

inline int64_t intAt(const JSONValue& value, std::initializer_list<std::string_view> path) {
    return std::get<int64_t>(at(value, path).payload());
}

inline double doubleAt(const JSONValue& value, std::initializer_list<std::string_view> path) {
    return std::get<double>(at(value, path).payload());
}

inline bool isNullAt(const JSONValue& value, std::initializer_list<std::string_view> path) {
    return at(value, path).kind() == JSONValue::Kind::Null;
}

inline std::vector<std::string> keysOf(const JSONValue& value) {
    std::vector<std::string> keys;
    for (const auto& [key, member] : std::get<JSONValue::Object>(value.payload())) keys.push_back(key);
    return keys;
}

inline Instant when(std::string_view iso) {
    const auto instant = Instant::parse(iso);
    // An unparsable time fails the test loudly instead of yielding a default instant.
    if (!instant) throw std::invalid_argument("bad time in a test");
    return *instant;
}

// A reply as the reader leaves it: context summed; gap and compaction are set by finish().
inline Reply reply(std::string_view t, int64_t input, int64_t cacheRead = 0, int64_t cacheWrite = 0, int64_t output = 0,
                   std::optional<std::string> model = std::string("m")) {
    Reply r;
    r.t = when(t);
    r.model = std::move(model);
    r.input = input;
    r.cacheRead = cacheRead;
    r.cacheWrite = cacheWrite;
    r.output = output;
    r.outputLast = output;
    r.context = input + cacheRead + cacheWrite;
    return r;
}

// Fills the gaps and compaction flags of a chat's replies (already in time order) the way the reader does.
inline ChatLog finish(ChatLog chat) {
    // The first reply keeps its default gap and compaction.
    for (size_t i = 1; i < chat.replies.size(); ++i) {
        const Reply& previous = chat.replies[i - 1];
        Reply& current = chat.replies[i];
        current.gap = current.t.minutesSince(previous.t);
        // Compaction is when the context falls below 60% of the previous one: after 100000, 59999
        // counts and 60000 does not.
        current.compaction = static_cast<double>(previous.context) * 0.6 > static_cast<double>(current.context);
    }
    return chat;
}

inline ChatLog chat(std::string id, std::vector<Reply> replies, bool helper = false) {
    ChatLog log;
    log.file = id + ".jsonl";
    log.id = std::move(id);
    log.project = "-home-me-app";
    log.isHelper = helper;
    log.replies = std::move(replies);
    return finish(std::move(log));
}

}  // namespace plovik::testing
