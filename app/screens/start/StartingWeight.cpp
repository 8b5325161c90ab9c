/*
 * Turns one Analysis into the plain values the Starting-weight screen draws: the headline, the
 * month chart spec and the by-project table rows. numbers() is the entry point. It reads the month
 * rows and the per-project rows from the analysis, derives each view from them, and collects the
 * newest starts with their instruction-file histories. Month keys are parsed by monthDate, and
 * monthIndex turns them into consecutive integers that serve as the chart's x positions. The
 * result keeps the analysis, so the starts' pointers into it stay valid.
 */
#include "app/screens/start/StartingWeight.h"

#include "app/look/Formatters.h"
#include "app/look/LogText.h"
#include "app/look/Palette.h"
#include "app/widgets/Delta.h"
#include "core/analysis/ChatSummary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string_view>

namespace plovik::StartingWeightScreen {

namespace {

constexpr double kBarWidth = 0.4;  // in months: main and helper bars fill most of their month's slot together
constexpr double kBarRadius = 3;
constexpr int kMaxMonthMarks = 12;
const QString kVsBefore = QStringLiteral(" vs before");

// A piece of a key that is a whole base-10 number in int's range: digits, after an optional sign.
std::optional<int> integerOf(std::string_view piece) {
    // from_chars rejects a leading '+', so it is dropped here.
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    int value = 0;
    const char* end = piece.data() + piece.size();
    const auto [stop, error] = std::from_chars(piece.data(), end, value);
    // The piece is rejected when it is empty, out of int's range, or has trailing characters: "03"
    // gives 3, while "3a" gives nothing.
    if (piece.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

Delta changeOf(std::optional<int64_t> now, std::optional<int64_t> before) {
    Delta delta;
    if (now) delta.now = static_cast<double>(*now);
    if (before) delta.before = static_cast<double>(*before);
    // A smaller median counts as the better direction of change.
    delta.kind = Delta::Kind::Percent;
    delta.lowerIsBetter = true;
    return delta;
}

int monthIndex(QDate month) {
    // Counts months from January of year 0, so consecutive months differ by one across a year's
    // end: December 2025 is 24311, and January 2026 is 24312.
    return month.year() * 12 + month.month() - 1;
}

QDate monthOfIndex(int index) {
    // C++ division truncates toward zero, so negative indexes are shifted to floor instead. Index
    // 24314 gives 2026 and month 3, and index -1 gives year -1 and month 12.
    const int year = index >= 0 ? index / 12 : (index - 11) / 12;
    return QDate(year, index - year * 12 + 1, 1);
}

}  // namespace

QDate monthDate(const std::string& key, QDate today) {
    std::vector<int> numbers;
    size_t start = 0;
    // Using <= reads the piece after the last dash, or the whole key when there is no dash; min
    // turns npos into the key's end.
    while (start <= key.size()) {
        const size_t dash = std::min(key.find('-', start), key.size());
        const std::string_view piece(key.data() + start, dash - start);
        // Empty pieces, from leading or doubled dashes, are skipped, and so are non-numbers.
        // "x-2026-03" therefore reads 2026 and 3, and a leading '-' acts as a separator, not as a
        // sign.
        if (!piece.empty())
            if (const std::optional<int> number = integerOf(piece)) numbers.push_back(*number);
        start = dash + 1;
    }
    // A key with no integer piece at all, such as "unknown", gives today.
    if (numbers.empty()) return today;
    // A month past December or before January runs on into the next or back into the previous year, as a
    // calendar counts it.
    const QDate date = QDate(numbers[0], 1, 1).addMonths(numbers.size() > 1 ? numbers[1] - 1 : 0);
    // A year QDate cannot hold, such as 0, also falls back to today.
    return date.isValid() ? date : today;
}

QString monthText(const std::string& key, QDate today) {
    return userLocale().toString(monthDate(key, today), QStringLiteral("MMM yyyy"));
}

QString monthAxisText(QDate month) {
    return userLocale().toString(month, QStringLiteral("MMM yy"));
}

QString tokenMark(double value) {
    // Only whole values go through the cast, and the bound keeps the cast inside int64_t's range;
    // fractional ticks get no label.
    return value == std::floor(value) && std::abs(value) < 9e18 ? formatTokens(static_cast<int64_t>(value)) : QString();
}

Headline headline(const std::vector<StartingWeight>& monthRows, QDate today) {
    std::vector<const StartingWeight*> mainRows;
    for (const StartingWeight& row : monthRows)
        if (!row.helpers) mainRows.push_back(&row);
    Headline out;
    // The last main row is taken as the newest, so monthRows must arrive in month order.
    const StartingWeight* latest = mainRows.empty() ? nullptr : mainRows.back();
    const StartingWeight* previous = mainRows.size() < 2 ? nullptr : mainRows[mainRows.size() - 2];
    // With no main rows, the number comes from formatTokens(nullopt) and the caption stays "main
    // chats, " with no month.
    out.number = formatTokens(latest ? latest->median : std::nullopt);
    out.caption = QStringLiteral("main chats, ");
    if (latest) out.caption += monthText(latest->month, today);
    const Delta delta = changeOf(latest ? latest->median : std::nullopt, previous ? previous->median : std::nullopt);
    out.change = delta.text();
    out.changeColour = delta.colour();
    return out;
}

charts::ChartSpec monthChart(const std::vector<StartingWeight>& monthRows, QDate today) {
    using namespace charts;
    // Both series share the bar width but have opposite offsets of 0.2 of a month, which places
    // them side by side within their month's slot.
    BarMark mainBars{{}, {}, kBarWidth, -kBarWidth / 2, {Palette::accentGreen, Palette::accentGreen}, kBarRadius,
                 QStringLiteral("Main chats")};
    BarMark helperBars{{}, {}, kBarWidth, kBarWidth / 2, {Palette::accentPurple, Palette::accentPurple}, kBarRadius,
                    QStringLiteral("Helper agents")};
    std::optional<int> first;
    std::optional<int> last;
    for (const StartingWeight& row : monthRows) {
        // A row without a median adds no bar and does not widen the first-to-last range.
        if (!row.median) continue;
        const int index = monthIndex(monthDate(row.month, today));
        BarMark& mark = row.helpers ? helperBars : mainBars;
        mark.xs.push_back(index);
        mark.ys.push_back(static_cast<double>(*row.median));
        // value_or(index) lets the first row seed both bounds.
        first = std::min(first.value_or(index), index);
        last = std::max(last.value_or(index), index);
    }
    ChartSpec chart;
    for (BarMark* mark : {&mainBars, &helperBars})
        if (!mark->xs.empty()) chart.marks.emplace_back(std::move(*mark));

    // One slot per calendar month between the first and the last bar; a long history names every n-th month.
    std::vector<Tick> ticks;
    if (first) {
        // The step is the span in months divided by 12, rounded up. A span of 36 months (first
        // 24300, last 24335) gives (35 + 12) / 12 = 3, so ticks fall on every third month, 12 in
        // all.
        const int step = std::max(1, (*last - *first + kMaxMonthMarks) / kMaxMonthMarks);
        for (int index = *first; index <= *last; index += step)
            ticks.push_back({static_cast<double>(index), monthAxisText(monthOfIndex(index))});
        // Half a slot on each side keeps the outer bars inside the plot.
        chart.x.min = *first - 0.5;
        chart.x.max = *last + 0.5;
    }
    chart.x.ticks = std::move(ticks);
    chart.y.min = 0;
    chart.y.grid = Palette::surfaceLine;
    chart.y.label = &tokenMark;
    chart.legend.shown = true;
    chart.interaction = NoInteraction{};
    return chart;
}

std::vector<ProjectRow> projectRows(const std::vector<StartingWeight>& rowsByProject, QDate today) {
    std::map<std::string, std::vector<const StartingWeight*>> groups;
    for (const StartingWeight& row : rowsByProject)
        if (!row.helpers) groups[row.project.value_or(std::string())].push_back(&row);

    struct Group {
        const std::string* project;
        std::string name;
        const std::vector<const StartingWeight*>* rows;
    };
    std::vector<Group> order;
    // The groups hold pointers into the map's entries, which stay put while the map lives for the
    // rest of this function.
    for (const auto& [project, rows] : groups) order.push_back({&project, ProjectName::displayName(project), &rows});
    std::stable_sort(order.begin(), order.end(), [](const Group& a, const Group& b) {
        // back() is taken as the project's newest row, so the rows within a project must arrive in
        // month order. Keys are compared as text, which orders zero-padded "yyyy-MM" keys by date.
        const std::string& newestA = a.rows->back()->month;
        const std::string& newestB = b.rows->back()->month;
        if (newestA != newestB) return newestA > newestB;
        // The sort is stable, so projects with the same display name keep the map's key order.
        return a.name < b.name;
    });

    std::vector<ProjectRow> out;
    for (const Group& group : order) {
        const std::vector<const StartingWeight*>& rows = *group.rows;
        // Walks from the last row down to index 0, emitting each project's newest month first.
        for (size_t i = rows.size(); i-- > 0;) {
            const StartingWeight& row = *rows[i];
            ProjectRow line;
            line.project = *group.project;
            // Only the first emitted line, the project's newest, carries the display name.
            if (i + 1 == rows.size()) line.name = LogText::line(group.name);
            line.month = monthText(row.month, today);
            line.chats = QString::number(row.chats);
            line.median = formatTokens(row.median);
            // Each row is compared with the row before it in the project, which is older; the
            // oldest row has nothing to compare with and shows the dash.
            const Delta delta = changeOf(row.median, i > 0 ? rows[i - 1]->median : std::nullopt);
            if (const std::optional<QString> text = delta.text()) {
                // Strips " vs before" from the change text, since the column already means the
                // previous month.
                line.change = QString(*text).remove(kVsBefore);
                line.changeColour = delta.colour();
            } else {
                line.change = QStringLiteral("\u2013");
                line.changeColour = Palette::textTertiary;
            }
            out.push_back(std::move(line));
        }
    }
    return out;
}

Numbers numbers(std::shared_ptr<const Analysis> analysis, QDate today) {
    Numbers out;
    // analysis must not be null, because it is dereferenced here.
    out.monthRows = analysis->startingWeightRows(false);
    out.headline = headline(out.monthRows, today);
    out.chart = monthChart(out.monthRows, today);
    out.table = projectRows(analysis->startingWeightRows(true), today);
    out.starts = analysis->latestStarts();
    for (const Analysis::StartPair& start : out.starts)
        out.histories.try_emplace(start.chat->project, analysis->instructionFileHistory(start.chat->project));
    // Moved last, after every use; holding the analysis keeps the chat pointers in starts valid.
    out.analysis = std::move(analysis);
    return out;
}

}  // namespace plovik::StartingWeightScreen
