/*
 * Helpers that keep no state and work only on what they are handed. Search trims and lower-cases
 * the query, then filters each group's topics. flatten gives the single order that currentTopic
 * and neighbours walk, and partWeight gives the numbers that leftColumnCount uses to split a
 * page's parts between two columns.
 */
#include "app/screens/help/HelpNavigation.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdlib>

namespace plovik::HelpNavigation {

namespace {

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Characters as the reader counts them: "é" written as e and a combining accent is one.
int characterCount(const QString& text) {
    // Counting stops when toNextBoundary finds no further boundary and gives -1. Empty text gives
    // 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}

}  // namespace

QString searchedQuery(const QString& query) {
    qsizetype begin = 0;
    qsizetype end = query.size();
    while (begin < end && isBlank(query[begin])) ++begin;
    while (end > begin && isBlank(query[end - 1])) --end;
    // Only spaces and tabs are trimmed, so "  Cost \n" is searched as "cost \n".
    return query.mid(begin, end - begin).toLower();
}

std::vector<HelpGroup> results(const std::vector<HelpGroup>& groups, const QString& query) {
    const QString q = searchedQuery(query);
    // An empty query returns the groups unchanged, including any group that has no topics.
    if (q.isEmpty()) return groups;
    std::vector<HelpGroup> kept;
    for (const HelpGroup& group : groups) {
        HelpGroup found{group.title, {}};
        // The query is already lower-case, and contains compares it as it stands against the
        // topic's search text.
        for (const HelpTopic& topic : group.topics)
            if (topic.searchText().contains(q)) found.topics.push_back(topic);
        if (!found.topics.empty()) kept.push_back(std::move(found));
    }
    return kept;
}

bool showsWelcomeEntry(const QString& query) {
    return query.isEmpty();
}

std::vector<HelpTopic> flatten(const std::vector<HelpGroup>& groups) {
    std::vector<HelpTopic> topics;
    for (const HelpGroup& group : groups) topics.insert(topics.end(), group.topics.begin(), group.topics.end());
    return topics;
}

const HelpTopic* currentTopic(const std::vector<HelpTopic>& topics, const QString& page) {
    const auto withId = [&topics](const QString& id) {
        return std::find_if(topics.begin(), topics.end(), [&id](const HelpTopic& topic) { return topic.id == id; });
    };
    if (auto found = withId(page); found != topics.end()) return &*found;
    // Fallback order: the exact id, then "welcome", then the first topic.
    if (auto welcome = withId(QStringLiteral("welcome")); welcome != topics.end()) return &*welcome;
    return topics.empty() ? nullptr : &topics.front();
}

Neighbours neighbours(const std::vector<HelpTopic>& topics, const QString& page) {
    const auto found =
        std::find_if(topics.begin(), topics.end(), [&page](const HelpTopic& topic) { return topic.id == page; });
    // An unknown page, including an empty one, steps forward to the first topic.
    if (found == topics.end()) return {nullptr, topics.empty() ? nullptr : &topics.front()};
    Neighbours result;
    if (found != topics.begin()) result.previous = &*(found - 1);
    if (found + 1 != topics.end()) result.next = &*(found + 1);
    return result;
}

QString previousToolTip(const HelpTopic* previous) {
    return previous ? QStringLiteral("Previous: ") + previous->title + QStringLiteral(" (Ctrl+[)") : QString();
}

QString nextToolTip(const HelpTopic* next) {
    return next ? QStringLiteral("Next: ") + next->title + QStringLiteral(" (Ctrl+])") : QString();
}

bool twoColumns(double width, std::size_t partCount) {
    return width >= kTwoColumnWidth && partCount >= 2;
}

int partWeight(const HelpPart& part) {
    switch (part.kind) {
        case HelpPart::Kind::about:
            return 120;
        case HelpPart::Kind::welcomeButton:
            return 160;
        case HelpPart::Kind::bullets:
        case HelpPart::Kind::terms:
            break;
    }
    int weight = 160;
    // Example: a bullets part with the texts "Save" (4 characters) and "Use smaller models" (18
    // characters) weighs 160 + 64 + 78 = 302.
    for (const QString& text : part.searchTexts()) weight += characterCount(text) + 60;
    return weight;
}

std::size_t leftColumnCount(std::span<const int> weights) {
    // With no weights or one weight, every part goes left.
    if (weights.size() < 2) return weights.size();
    long long total = 0;
    for (const int weight : weights) total += weight;
    long long left = weights.front();
    std::size_t count = 1;
    for (; count < weights.size(); ++count) {
        const long long with = left + weights[count];
        // Example: weights 100, 200, 300 give a total of 600. Adding 200 to the left column gives
        // 300, and |600 - 600| = 0 <= |600 - 200| = 400, so it stays left. Adding 300 would give
        // |600 - 1200| = 600 > 0, so the walk stops with count 2.
        if (std::llabs(total - 2 * with) > std::llabs(total - 2 * left)) break;
        left = with;
    }
    // The min keeps one part for the right column when the walk takes everything. Example: weights
    // 100, 0 tie, so count reaches 2 and min makes it 1.
    return std::min(count, weights.size() - 1);
}

}  // namespace plovik::HelpNavigation
