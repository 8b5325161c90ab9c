/*
 * Builds a fixed set of help topics for the help window's tests, so that navigation, search and
 * links are checked against content the tests control rather than the shipped help. Three small
 * helpers each fill one HelpPart. helpTestGroups puts five topics into three groups, and the group
 * order gives the flat topic order that the step and shortcut tests walk: welcome, dashboard,
 * findings, chatMap, privacy.
 */
#pragma once

#include "app/look/Palette.h"
#include "app/models/HelpTopic.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// A small help of three groups for the help window's tests: each word a test searches for stands in one topic only.
namespace plovik::test {

// A bullet-list part. A nullopt heading gives a list with no heading, as the chatMap and privacy
// topics use.
inline HelpPart bullets(std::optional<QString> heading, QStringList items) {
    HelpPart part;
    part.kind = HelpPart::Kind::bullets;
    part.heading = std::move(heading);
    part.items = std::move(items);
    return part;
}

// A part of term and explanation pairs, which always carries a heading.
inline HelpPart terms(QString heading, std::vector<std::pair<QString, QString>> pairs) {
    HelpPart part;
    part.kind = HelpPart::Kind::terms;
    part.heading = std::move(heading);
    part.pairs = std::move(pairs);
    return part;
}

// A part that carries only its kind and no text of its own, for blocks such as about and
// welcomeButton.
inline HelpPart block(HelpPart::Kind kind) {
    HelpPart part;
    part.kind = kind;
    return part;
}

inline std::vector<HelpGroup> helpTestGroups() {
    using K = HelpPart::Kind;
    // Each topic reads: id, title, symbol name, accent colour, subtitle, parts, then a list of
    // other topics' ids. Welcome's list includes "gone", which names no topic in these groups.
    const HelpTopic welcome{QStringLiteral("welcome"),
                            QStringLiteral("Plovik at a Glance"),
                            QStringLiteral("gauge.with.dots.needle.33percent"),
                            Palette::accentGreen,
                            QStringLiteral("Where your tokens go."),
                            {block(K::about), block(K::welcomeButton),
                             bullets(QStringLiteral("What it does"), {QStringLiteral("Reads your logs.")})},
                            {QStringLiteral("dashboard"), QStringLiteral("gone")}};
    const HelpTopic dashboard{
        QStringLiteral("dashboard"),
        QStringLiteral("Dashboard"),
        QStringLiteral("gauge.with.dots.needle.33percent"),
        Palette::accentGreen,
        QStringLiteral("Your habits and your cost."),
        {bullets(QStringLiteral("Reading it"), {QStringLiteral("The tiles compare two periods.")}),
         terms(QStringLiteral("The tiles"), {{QStringLiteral("Cost"), QStringLiteral("Dollars.")}})},
        {QStringLiteral("findings")}};
    // The word "zeppelin" in the last bullet is the one the search test types. The empty last list
    // gives a page with no links to other topics.
    const HelpTopic findings{QStringLiteral("findings"),
                             QStringLiteral("Findings"),
                             QStringLiteral("lightbulb.fill"),
                             Palette::accentAmber,
                             QStringLiteral("Habits that cost the most."),
                             {bullets(QStringLiteral("The six"), {QStringLiteral("**F5** re-saving an expired chat."),
                                                                  QStringLiteral("Seen once: zeppelin.")})},
                             {}};
    // "nowhere" names no topic in these groups.
    const HelpTopic chatMap{QStringLiteral("chatMap"),
                            QStringLiteral("Chat Map"),
                            QStringLiteral("circle.grid.cross.fill"),
                            Palette::accentRed,
                            QStringLiteral("Every chat as a dot."),
                            {bullets(std::nullopt, {QStringLiteral("Big dots cost more.")})},
                            {QStringLiteral("nowhere")}};
    const HelpTopic privacy{QStringLiteral("privacy"),
                            QStringLiteral("Privacy"),
                            QStringLiteral("hand.raised.square.fill"),
                            Palette::accentGreen,
                            QStringLiteral("Everything stays on this computer."),
                            {bullets(std::nullopt, {QStringLiteral("Nothing is sent.")})},
                            {}};
    // Welcome comes first and privacy last, which the tests rely on for a disabled previous button
    // and a disabled next button.
    return {
        {QStringLiteral("Getting Started"), {welcome}},
        {QStringLiteral("Your Numbers"), {dashboard, findings, chatMap}},
        {QStringLiteral("More"), {privacy}},
    };
}

}  // namespace plovik::test
