/*
 * Builds a chat's starting load from log lines. absorb sends a request-shape line or an attachment
 * line to a helper, which measures pieces of the JSON in characters and passes them to add. add
 * merges them into load.parts by kind and name. Malformed fields count as empty through
 * textOrEmpty and objectList. The caller keeps one requestShapeSeen flag per file and passes it
 * with every line, so only one request shape is counted.
 */
#include "core/logs/StartupLoadReader.h"

#include "core/common/PythonCompat.h"
#include "core/common/Saturating.h"

#include <utility>

namespace plovik {
namespace {

using Kind = StartupLoad::Kind;

// "x as a text": the text under key, else the empty text.
std::string_view textOrEmpty(JsonRef object, std::string_view key) { return object.text(key).value_or(""); }

// "x as a list of objects": the array under key when every element is an object, else nothing.
JsonRange objectList(JsonRef object, std::string_view key) {
    const JsonRef value = object.get(key);
    if (!value.isArray()) return JsonRange(nullptr, 0);
    // A single non-object element rejects the whole array, so a partly valid list adds nothing.
    for (JsonRef element : value.children())
        if (!element.isObject()) return JsonRange(nullptr, 0);
    return value.children();
}

// mcp__github__create_issue belongs to the server github; mcp__local to local.
std::string mcpServer(std::string_view toolName) {
    // Callers reach this only after checking the mcp__ prefix, and skipping five characters drops
    // it. With no further __, the whole rest is the server name.
    std::string_view rest = toolName.substr(5);
    return std::string(rest.substr(0, rest.find("__")));
}

void absorbRequestShape(StartupLoad& load, JsonRef line, bool& requestShapeSeen) {
    if (requestShapeSeen) return;
    const JsonRef shape = line.object("shape");
    if (!shape.exists()) return;
    // The flag is set only once a shape object is found, so a line without one leaves a later line
    // free to supply it.
    requestShapeSeen = true;
    for (JsonRef block : objectList(shape, "system"))
        add(load, Kind::systemPrompt, {}, PythonCompat::len(textOrEmpty(block, "text")));
    for (JsonRef tool : objectList(shape, "tools")) {
        // A tool weighs its whole JSON text. MCP tools from one server end up in a single part,
        // because add merges by kind and name.
        const int64_t size = PythonCompat::jsonLength(tool);
        const std::string_view name = textOrEmpty(tool, "name");
        if (name.starts_with("mcp__"))
            add(load, Kind::mcpTools, mcpServer(name), size);
        else
            add(load, Kind::builtInTools, {}, size);
    }
}

void absorbInstructions(StartupLoad& load, JsonRef attachment) {
    for (JsonRef file : objectList(attachment, "files")) {
        // A missing or non-text type compares unequal, so such a file counts as an instruction
        // file.
        const Kind kind = file.text("type") == std::string_view("AutoMem") ? Kind::memoryIndex : Kind::instructionFile;
        add(load, kind, std::string(textOrEmpty(file, "path")), PythonCompat::len(textOrEmpty(file, "content")));
    }
}

void absorbMcpInstructions(StartupLoad& load, JsonRef attachment) {
    std::vector<std::string_view> names;
    const JsonRef addedNames = attachment.get("addedNames");
    if (addedNames.isArray()) {
        for (JsonRef name : addedNames.children()) {
            if (!name.isString()) {
                // One non-text name discards all the names, leaving every block unnamed rather
                // than paired with the wrong name.
                names.clear();
                break;
            }
            names.push_back(*name.asText());
        }
    }
    const JsonRef blocks = attachment.get("addedBlocks");
    if (!blocks.isArray()) return;
    size_t i = 0;
    for (JsonRef block : blocks.children()) {
        // Names pair with blocks by position. Blocks past the last name share the empty name and
        // so merge into one part.
        add(load, Kind::mcpInstructions, i < names.size() ? std::string(names[i]) : std::string(), textLength(block));
        ++i;
    }
}

void absorbAttachment(StartupLoad& load, JsonRef line) {
    const JsonRef attachment = line.object("attachment");
    if (!attachment.exists()) return;
    const std::optional<std::string_view> type = attachment.text("type");
    if (!type) {
        add(load, Kind::session, {}, PythonCompat::jsonLength(attachment));
        return;
    }
    const std::string_view t = *type;
    if (t == "instructions") {
        absorbInstructions(load, attachment);
    } else if (t == "skill_listing") {
        add(load, Kind::skills, {}, PythonCompat::len(textOrEmpty(attachment, "content")));
    } else if (t == "agent_listing_delta") {
        add(load, Kind::agents, {}, textLength(attachment.get("addedLines")));
    } else if (t == "mcp_instructions_delta") {
        absorbMcpInstructions(load, attachment);
    } else if (t == "deferred_tools_delta") {
        add(load, Kind::deferredTools, {}, textLength(attachment.get("addedLines")));
    } else if (t == "date" || t == "credential_org" || t == "command_permissions" || t == "auto_mode" ||
               t == "prompt_snapshot") {
        // Small bookkeeping attachments: not part of the starting weight.
    } else {
        // An unknown type still counts, by its whole JSON length, just like an attachment that has
        // no text type.
        add(load, Kind::session, {}, PythonCompat::jsonLength(attachment));
    }
}

}  // namespace

void absorb(StartupLoad& load, JsonRef line, std::optional<std::string_view> type, bool& requestShapeSeen) {
    if (!type) return;
    if (*type == "api-request-shape")
        absorbRequestShape(load, line, requestShapeSeen);
    else if (*type == "attachment")
        absorbAttachment(load, line);
}

void add(StartupLoad& load, StartupLoad::Kind kind, std::string name, int64_t chars) {
    // Zero or negative sizes never create a part, so every part in load.parts has a positive size.
    if (chars <= 0) return;
    // The linear search keeps parts in first-seen order, and satAdd keeps the running total from
    // overflowing.
    for (StartupLoad::Part& part : load.parts) {
        if (part.kind == kind && part.name == name) {
            part.chars = satAdd(part.chars, chars);
            return;
        }
    }
    load.parts.push_back({kind, std::move(name), chars});
}

int64_t textLength(JsonRef value) {
    if (!value.exists()) return 0;
    if (value.isString()) return PythonCompat::len(*value.asText());
    if (!value.isArray()) return PythonCompat::jsonLength(value);
    int64_t total = 0;
    bool first = true;
    for (JsonRef element : value.children()) {
        // One separator is counted per gap: ["ab", "cde"] gives 2 + 1 + 3 = 6, an empty array
        // gives 0, and nested arrays recurse the same way.
        if (!first) total = satAdd(total, 1);
        total = satAdd(total, textLength(element));
        first = false;
    }
    return total;
}

}  // namespace plovik
