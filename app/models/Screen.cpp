/*
 * Maps each screen to the texts around its tab. The title is its raw value, while the symbol and
 * the help topic both come from one switch. Parsing a QStringView walks the raw table for an exact
 * match.
 */
#include "app/models/Screen.h"

namespace plovik {

namespace {

struct ScreenTexts {
    const char* symbol;
    const char* helpTopic;
};

ScreenTexts textsOf(Screen screen) {
    switch (screen) {
        case Screen::dashboard:
            return {"gauge.with.dots.needle.33percent", "dashboard"};
        case Screen::findings:
            return {"lightbulb.fill", "findings"};
        case Screen::trend:
            return {"chart.line.uptrend.xyaxis", "trend"};
        case Screen::chats:
            return {"bubble.left.and.bubble.right.fill", "chats"};
        case Screen::startingWeight:
            return {"scalemass.fill", "startingWeight"};
        case Screen::whatIf:
            return {"wand.and.stars", "whatIf"};
        case Screen::nudges:
            return {"bell.badge.fill", "thresholds"};  // the page that explains what the nudges watch
        case Screen::sources:
            return {"folder.fill", "sources"};
    }
    // Only a value outside the enumerators reaches here, and it gets empty texts.
    return {"", ""};
}

}  // namespace

std::optional<Screen> screenFromRaw(QStringView raw) {
    for (const RawValue<Screen>& entry : kScreenRaw)
        if (raw == QLatin1String(entry.raw.data(), static_cast<qsizetype>(entry.raw.size()))) return entry.value;
    return std::nullopt;
}

QString title(Screen screen) {
    const std::string_view raw = toRaw(screen);
    // Every raw value is ASCII, so decoding it as Latin-1 keeps it unchanged.
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

QString symbol(Screen screen) {
    return QString::fromLatin1(textsOf(screen).symbol);
}

QString helpTopic(Screen screen) {
    return QString::fromLatin1(textsOf(screen).helpTopic);
}

}  // namespace plovik
