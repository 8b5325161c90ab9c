/*
 * Reads the help window's groups, topics and parts from a JSON resource built into the program,
 * and builds the lower-cased text the help search matches against. Parsing runs top-down from
 * groups through topics to parts. Each level passes a "where" string down so that any failure
 * throws one Error naming its place. The parsed groups and the flattened topic list are each built
 * once, on first use, in function-local statics and never change, so pointers returned by find
 * stay valid for the life of the program.
 */
#include "app/models/HelpTopic.h"

#include "app/look/Palette.h"
#include "core/common/Errors.h"
#include "core/common/Json.h"

#include <QFile>

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace plovik {
namespace {

// A Qt resource path: the file is compiled into the program rather than read from disk.
constexpr const char* kResource = ":/help/topics.json";

// Maps a topic's JSON "color" name onto a palette colour; a name missing from kColours fails that
// topic.
struct NamedColour {
    std::string_view name;
    QColor colour;
};

constexpr std::array kColours{
    NamedColour{"textPrimary", Palette::textPrimary},   NamedColour{"textSecondary", Palette::textSecondary},
    NamedColour{"textTertiary", Palette::textTertiary}, NamedColour{"accentBlue", Palette::accentBlue},
    NamedColour{"accentGreen", Palette::accentGreen},   NamedColour{"accentAmber", Palette::accentAmber},
    NamedColour{"accentRed", Palette::accentRed},       NamedColour{"accentPurple", Palette::accentPurple},
    NamedColour{"accentYellow", Palette::accentYellow}, NamedColour{"accentMint", Palette::accentMint},
    NamedColour{"accentTeal", Palette::accentTeal},
};

// The message reads, for example, "Help topics: group 2, topic 3, part 1, has an unknown kind":
// `where` carries its own trailing comma where one is needed.
[[noreturn]] void fail(const std::string& where, std::string_view what) {
    throw Error(fmt::format("Help topics: {} {}", where, what));
}

// The size is passed explicitly because a string_view need not be null-terminated.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A missing key and a value that text() does not give as text fail alike, with the same message.
QString requiredText(JsonRef object, std::string_view key, const std::string& where) {
    const std::optional<std::string_view> text = object.text(key);
    if (!text) fail(where, fmt::format("has no text \"{}\"", key));
    return qtext(*text);
}

JsonRange requiredArray(JsonRef object, std::string_view key, const std::string& where) {
    const JsonRef array = object.get(key);
    if (!array.isArray()) fail(where, fmt::format("has no list \"{}\"", key));
    return array.children();
}

// One entry that is not text fails the whole list rather than being skipped.
QStringList texts(JsonRange array, const std::string& where) {
    QStringList list;
    for (const JsonRef element : array) {
        const std::optional<std::string_view> text = element.asText();
        if (!text) fail(where, "holds a list entry that is not a text");
        list.append(qtext(*text));
    }
    return list;
}

HelpPart parsePart(JsonRef json, const std::string& where) {
    if (!json.isObject()) fail(where, "is not an object");
    // When "kind" is absent, the empty optional equals none of the names below, so it ends in the
    // unknown-kind failure.
    const std::optional<std::string_view> kind = json.text("kind");
    HelpPart part;
    if (kind == "bullets") {
        part.kind = HelpPart::Kind::bullets;
        // The heading is optional for bullets, but once the key is present it must be text.
        if (json.get("heading").exists()) part.heading = requiredText(json, "heading", where);
        part.items = texts(requiredArray(json, "items", where), where);
    } else if (kind == "terms") {
        part.kind = HelpPart::Kind::terms;
        part.heading = requiredText(json, "heading", where);
        for (const JsonRef pair : requiredArray(json, "pairs", where)) {
            // A pair must be an array of exactly two texts; a non-array becomes an empty list and
            // fails the size check.
            const QStringList both = pair.isArray() ? texts(pair.children(), where) : QStringList();
            if (both.size() != 2) fail(where, "holds a pair that is not a term and a meaning");
            part.pairs.emplace_back(both[0], both[1]);
        }
    } else if (kind == "about") {
        part.kind = HelpPart::Kind::about;
    } else if (kind == "welcomeButton") {
        part.kind = HelpPart::Kind::welcomeButton;
    } else {
        fail(where, "has an unknown kind");
    }
    return part;
}

HelpTopic parseTopic(JsonRef json, const std::string& where) {
    if (!json.isObject()) fail(where, "is not an object");
    HelpTopic topic;
    topic.id = requiredText(json, "id", where);
    // The topic's own id is reported by position; once it is known, every later message names the
    // topic by its id.
    const std::string here = fmt::format("topic \"{}\"", topic.id.toStdString());
    topic.title = requiredText(json, "title", here);
    topic.icon = requiredText(json, "icon", here);
    // A missing "color" gives an empty optional that matches no table entry, so it fails with the
    // same message as an unknown name.
    const std::optional<std::string_view> colour = json.text("color");
    const auto named =
        std::find_if(kColours.begin(), kColours.end(), [&](const NamedColour& entry) { return colour == entry.name; });
    if (named == kColours.end()) fail(here, "has no palette colour");
    topic.color = named->colour;
    topic.summary = requiredText(json, "summary", here);
    // The pre-increment numbers parts from 1, as a reader counts them.
    int index = 0;
    for (const JsonRef part : requiredArray(json, "parts", here))
        topic.parts.push_back(parsePart(part, fmt::format("{}, part {},", here, ++index)));
    topic.related = texts(requiredArray(json, "related", here), here);
    return topic;
}

}  // namespace

QStringList HelpPart::searchTexts() const {
    switch (kind) {
        case Kind::bullets:
            // An absent heading still contributes an empty string.
            return QStringList{heading.value_or(QString())} + items;
        case Kind::terms: {
            QStringList list{heading.value_or(QString())};
            for (const auto& [term, meaning] : pairs) list << term << meaning;
            return list;
        }
        case Kind::about:
            return {};
        case Kind::welcomeButton:
            return {QStringLiteral("Welcome Screen quick start")};
    }
    // Reached only for a value outside the enumerators, since every case above returns.
    return {};
}

QString HelpTopic::searchText() const {
    QStringList pieces{title, summary};
    for (const HelpPart& part : parts) pieces += part.searchTexts();
    // QString::toLower maps by Unicode's default rules, whatever the locale: no Turkish dotless i.
    return pieces.join(QLatin1Char(' ')).toLower();
}

const std::vector<HelpTopic>& HelpTopic::all() {
    // The lambda runs once, on the first call; later calls return the same vector.
    static const std::vector<HelpTopic> topics = [] {
        std::vector<HelpTopic> list;
        for (const HelpGroup& group : HelpGroup::all())
            list.insert(list.end(), group.topics.begin(), group.topics.end());
        return list;
    }();
    return topics;
}

const HelpTopic* HelpTopic::find(QStringView id) {
    // A linear scan; with duplicate ids, the first topic in sidebar order wins.
    for (const HelpTopic& topic : all())
        if (topic.id == id) return &topic;
    return nullptr;
}

const std::vector<HelpGroup>& HelpGroup::all() {
    // Never throws: a missing resource or a parse error is printed to stderr and leaves the help
    // empty for the rest of the run.
    static const std::vector<HelpGroup> groups = [] {
        QFile file(QString::fromLatin1(kResource));
        if (!file.open(QIODevice::ReadOnly)) {
            fmt::print(stderr, "plovik: the help topics are missing from the program\n");
            return std::vector<HelpGroup>{};
        }
        const QByteArray bytes = file.readAll();
        try {
            return HelpTopics::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        } catch (const Error& error) {
            // The tests read the shipped file, so this only shows on a broken build: the help stays empty.
            fmt::print(stderr, "plovik: {}\n", error.what());
            return std::vector<HelpGroup>{};
        }
    }();
    return groups;
}

std::vector<HelpGroup> HelpTopics::parse(std::string_view json) {
    JsonDecoder decoder;
    const JsonRef root = decoder.decode(json);
    // The decoder's root does not exist when the text is not valid JSON.
    if (!root.exists()) fail("file", "is not valid JSON");
    std::vector<HelpGroup> groups;
    int index = 0;
    for (const JsonRef group : requiredArray(root, "groups", "file")) {
        const std::string where = fmt::format("group {}", ++index);
        HelpGroup parsed;
        parsed.title = requiredText(group, "title", where);
        int topicIndex = 0;
        for (const JsonRef topic : requiredArray(group, "topics", where))
            parsed.topics.push_back(parseTopic(topic, fmt::format("{}, topic {},", where, ++topicIndex)));
        groups.push_back(std::move(parsed));
    }
    return groups;
}

}  // namespace plovik
