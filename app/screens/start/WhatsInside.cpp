/*
 * Turns one chat's start into plain values for the What's-inside panel: which start to show, how
 * projects are offered, the coloured slices of its load with bar widths, share and hover texts,
 * its headline, and a step chart of instruction file sizes over time. No function here keeps state
 * between calls, so the panel can compare a new result with the last one and rebuild only on
 * change. The output of slices feeds total, pieceWidths and shareText, and the output of points
 * feeds chart.
 */
#include "app/screens/start/WhatsInside.h"

#include "app/look/Formatters.h"
#include "app/look/LogText.h"
#include "app/look/Palette.h"
#include "app/screens/start/StartingWeight.h"
#include "core/analysis/ChatSummary.h"

#include <QDateTime>

#include <algorithm>
#include <array>

namespace plovik::WhatsInside {

namespace {

constexpr double kPointArea = 14;
constexpr double kRestOpacity = 0.35;
// Series take these in turn by index, starting over after the eighth.
const std::array<QColor, 8> kSeriesColours = {Palette::accentBlue,   Palette::accentGreen, Palette::accentAmber,
                                              Palette::accentPurple, Palette::accentTeal,  Palette::accentMint,
                                              Palette::accentRed,    Palette::accentYellow};

// Upper-cases only the first character. When it is the high half of a surrogate pair, both halves
// are taken so a character outside the basic plane is cased whole; an empty text comes back as is.
QString capitalised(const QString& text) {
    if (text.isEmpty()) return text;
    const qsizetype first = text.front().isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(first).toUpper() + text.mid(first);
}

}  // namespace

std::optional<size_t> shownEntry(const std::vector<Analysis::StartPair>& starts,
                                 const std::optional<std::string>& project) {
    // A project that none of the starts has falls back to entry 0, as does no project at all.
    if (starts.empty()) return std::nullopt;
    if (project)
        for (size_t i = 0; i < starts.size(); ++i)
            if (starts[i].chat->project == *project) return i;
    return 0;
}

Picker pickerFor(size_t projects) {
    // Zero or one project gives none, two to five give segments, and six or more give the
    // drop-down.
    if (projects < 2) return Picker::none;
    return projects <= kMaxSegments ? Picker::segments : Picker::dropDown;
}

QColor partColour(StartupLoad::Kind kind) {
    switch (kind) {
        case StartupLoad::Kind::systemPrompt:
            return Palette::accentBlue;
        case StartupLoad::Kind::builtInTools:
            return Palette::accentTeal;
        case StartupLoad::Kind::mcpTools:
            return Palette::accentPurple;
        case StartupLoad::Kind::mcpInstructions:
            return Palette::faded(Palette::accentPurple, 0.65);
        case StartupLoad::Kind::deferredTools:
            return Palette::faded(Palette::accentPurple, 0.4);
        case StartupLoad::Kind::skills:
            return Palette::accentAmber;
        case StartupLoad::Kind::agents:
            return Palette::accentYellow;
        case StartupLoad::Kind::instructionFile:
            return Palette::accentGreen;
        case StartupLoad::Kind::memoryIndex:
            return Palette::accentMint;
        // The session kind, and any kind not listed, get the tertiary text colour.
        case StartupLoad::Kind::session:
            break;
    }
    return Palette::textTertiary;
}

QColor restColour() {
    return Palette::faded(Palette::textTertiary, kRestOpacity);
}

QString restLabel() {
    return QStringLiteral("Not itemised (your first message, formatting, estimate gap)");
}

std::vector<Slice> slices(const StartupLoad& load, int64_t firstContext) {
    // Sorted through pointers so the parts are not copied; stable_sort keeps equal parts in load
    // order. The order goes by chars, while the slice sizes are estimated tokens.
    std::vector<const StartupLoad::Part*> parts;
    for (const StartupLoad::Part& part : load.parts) parts.push_back(&part);
    std::stable_sort(parts.begin(), parts.end(),
                     [](const StartupLoad::Part* a, const StartupLoad::Part* b) { return a->chars > b->chars; });
    std::vector<Slice> out;
    for (const StartupLoad::Part* part : parts)
        out.push_back({part->id(), capitalised(LogText::line(part->label())), part->estimatedTokens(),
                       partColour(part->kind)});
    // The remainder always comes last and is never sorted: a context of 30,000 with 21,000
    // itemised adds a rest slice of 9,000, and a context at or below the estimate adds none.
    if (const int64_t rest = firstContext - load.estimatedTokens(); rest > 0)
        out.push_back({"rest", restLabel(), rest, restColour()});
    return out;
}

int64_t total(const std::vector<Slice>& slices) {
    int64_t sum = 0;
    for (const Slice& slice : slices) sum += slice.tokens;
    // The floor of 1 keeps shares and widths from dividing by zero when there are no slices or all
    // are empty.
    return std::max<int64_t>(sum, 1);
}

std::vector<double> pieceWidths(const std::vector<Slice>& slices, double barWidth) {
    const double all = static_cast<double>(total(slices));
    // A gap is set aside for every slice, the last included. For a 200-pixel bar with slices of
    // 3,000 and 1,000 tokens, room is 196 and the widths are 147 and 49; a tiny slice is raised to
    // kMinPieceWidth, so the pieces together can run past the bar.
    const double room = barWidth - kPieceGap * static_cast<double>(slices.size());
    std::vector<double> widths;
    for (const Slice& slice : slices)
        widths.push_back(std::max(kMinPieceWidth, static_cast<double>(slice.tokens) * room / all));
    return widths;
}

QString shareText(int64_t tokens, int64_t total) {
    // Rounded to no decimals: 3,000 of 4,000 gives 75%.
    return localeNumber(static_cast<double>(tokens) / static_cast<double>(total) * 100, 0) + QStringLiteral("%");
}

QString pieceText(const Slice& slice) {
    return slice.label + QStringLiteral(": ") + formatTokens(slice.tokens);
}

Headline headline(const Analysis::StartPair& start) {
    // Reads the chat's first reply, so the chat must have at least one.
    const Reply& first = start.chat->replies.front();
    return {formatTokens(first.context),
            QStringLiteral("first reply of the newest chat in ") +
                LogText::line(ProjectName::displayName(start.chat->project)) + QStringLiteral(", ") +
                formatDay(first.t.micros) + QStringLiteral(" \u00b7 ") + formatTokens(start.startup->estimatedTokens()) +
                QStringLiteral(" itemised")};
}

std::vector<Point> points(const std::map<std::string, std::vector<Analysis::FileSize>>& history) {
    std::vector<Point> out;
    for (const auto& [name, sizes] : history) {
        const QString file = LogText::line(StartupLoad::Part{StartupLoad::Kind::instructionFile, name, 0}.label());
        for (size_t i = 0; i < sizes.size(); ++i)
            out.push_back({name + "#" + std::to_string(i), file, static_cast<double>(sizes[i].t.micros / 1'000'000),
                           sizes[i].chars / 4});
    }
    return out;
}

charts::ChartSpec chart(const std::vector<Point>& points) {
    using namespace charts;
    // The series in the order their files first come, each point in time order: two paths that share a label make
    // one line through both paths' points.
    std::vector<QString> files;
    // series[i] holds the points of files[i]; the linear search keeps labels in the order each
    // first appears.
    std::vector<std::vector<const Point*>> series;
    for (const Point& point : points) {
        const auto found = std::find(files.begin(), files.end(), point.file);
        const size_t index = static_cast<size_t>(found - files.begin());
        if (found == files.end()) {
            files.push_back(point.file);
            series.emplace_back();
        }
        series[index].push_back(&point);
    }
    ChartSpec spec;
    for (size_t s = 0; s < series.size(); ++s) {
        std::vector<const Point*>& members = series[s];
        std::stable_sort(members.begin(), members.end(),
                         [](const Point* a, const Point* b) { return a->seconds < b->seconds; });
        const QColor colour = kSeriesColours[s % kSeriesColours.size()];
        LineMark line;
        PointMark dots;
        for (const Point* point : members) {
            line.xs.push_back(point->seconds);
            line.ys.push_back(static_cast<double>(point->tokens));
            charts::Point mark;
            mark.x = point->seconds;
            mark.y = static_cast<double>(point->tokens);
            mark.area = kPointArea;
            mark.colour = colour;
            dots.points.push_back(mark);
        }
        line.colour = colour;
        line.interpolation = Interpolation::StepEnd;
        line.name = files[s];
        spec.marks.emplace_back(std::move(line));
        spec.marks.emplace_back(std::move(dots));
    }
    spec.x.scale = AxisScale::Time;
    // Each x tick shows a day and short month in the user's locale, from whole seconds since the
    // epoch.
    spec.x.label = [](double seconds) {
        return userLocale().toString(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds)).date(),
                                     QStringLiteral("d MMM"));
    };
    spec.y.grid = Palette::surfaceLine;
    spec.y.label = &StartingWeightScreen::tokenMark;
    spec.legend.shown = true;
    spec.interaction = NoInteraction{};
    return spec;
}

}  // namespace plovik::WhatsInside
