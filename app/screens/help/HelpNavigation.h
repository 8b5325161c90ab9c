#pragma once

#include "app/models/HelpTopic.h"

#include <QString>

#include <cstddef>
#include <span>
#include <vector>

// What the help window lists, shows and steps to, as plain functions of the groups and the stored page, so that
// tests can hand them topics of their own.
namespace plovik::HelpNavigation {

// The query as searched: spaces and tabs trimmed from both ends (line breaks stay), lower-cased.
QString searchedQuery(const QString& query);

// The groups the sidebar lists for `query`: all of them when the searched query is empty; otherwise each group
// with only its topics whose search text holds the query, and without the groups left with none.
std::vector<HelpGroup> results(const std::vector<HelpGroup>& groups, const QString& query);

// The "Welcome Screen" entry shows only while the field is empty, before any trimming.
bool showsWelcomeEntry(const QString& query);

// Every topic, group after group.
std::vector<HelpTopic> flatten(const std::vector<HelpGroup>& groups);

// The topic shown for the stored page: the first with that id, else the one with id "welcome" (else the first
// topic); nullptr only when there are no topics.
const HelpTopic* currentTopic(const std::vector<HelpTopic>& topics, const QString& page);

// The topics before and after the stored page in the full list, whatever the search shows. No wrap-around; a page
// that names no topic has no previous and the first topic as next.
struct Neighbours {
    const HelpTopic* previous = nullptr;
    const HelpTopic* next = nullptr;
};
Neighbours neighbours(const std::vector<HelpTopic>& topics, const QString& page);

// "Previous: <title> (Ctrl+[)" and "Next: <title> (Ctrl+])"; empty without that neighbour.
QString previousToolTip(const HelpTopic* previous);
QString nextToolTip(const HelpTopic* next);

// The page lays its parts out in two columns from this width on, when it has at least two parts.
inline constexpr double kTwoColumnWidth = 1100;
bool twoColumns(double width, std::size_t partCount);

// How much a part weighs in the column split: the about block 120, the welcome button 160, a list of bullets or
// terms 160 plus, for each of its search texts, the text's length in characters plus 60.
int partWeight(const HelpPart& part);

// How many of the parts, in order, go to the left column; the rest go right. The first part goes left; each next
// part goes left while adding it leaves the columns no less even (|T - 2(L + w)| <= |T - 2L|, T the total weight,
// L the left column's), and the walk stops at the first part that does not. The right column keeps at least the
// last part.
std::size_t leftColumnCount(std::span<const int> weights);

}  // namespace plovik::HelpNavigation
