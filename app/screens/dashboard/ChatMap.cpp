/*
 * Describes the dashboard's chat map as a scatter chart. There is one dot per chat: x is the
 * number of replies on a log axis, y is the peak context, the area grows with dollars, and the
 * colour shows how close the peak came to the red line. A dashed horizontal rule marks the red
 * line. The file also finds the dot nearest the pointer, steps between dots from the keyboard in a
 * fixed order, and supplies the hover caption and the fixed texts.
 */
#include "app/screens/dashboard/ChatMap.h"

#include "app/charts/ChartMath.h"
#include "app/look/Formatters.h"
#include "app/look/LogText.h"
#include "app/look/Palette.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace plovik::ChatMap {

namespace {

constexpr double kMinTopDollars = 0.01;
constexpr double kLogPadding = 1.3;  // a factor on the log axis
constexpr double kRuleOpacity = 0.8;
const QVector<qreal> kRuleDash = {5, 4};

}  // namespace

double replies(const ChatSummary& chat) {
    // Chats with zero replies are placed at 1, because a log axis cannot show 0.
    return static_cast<double>(std::max<int64_t>(chat.replies, 1));
}

double dollars(const ChatSummary& chat) {
    // A chat with unknown dollars counts as $0 and gets the smallest dot.
    return chat.usdWithHelpers().value_or(0);
}

double topDollars(const std::vector<ChatSummary>& chats) {
    std::optional<double> top;
    for (const ChatSummary& chat : chats)
        if (const std::optional<double> usd = chat.usdWithHelpers()) top = std::max(top.value_or(*usd), *usd);
    // The floor of 0.01 keeps `dotArea` from dividing by zero when every known cost is 0. For
    // example, costs of 0 and 0.004 give a top of 0.01. With no known cost at all the top is 1.
    return top ? std::max(*top, kMinTopDollars) : 1;
}

double dotArea(const ChatSummary& chat, double top) {
    // The area is linear in dollars: the costliest chat gets `kSmallestArea + kAreaSpan`, and a $0
    // chat gets `kSmallestArea`.
    return dollars(chat) / top * kAreaSpan + kSmallestArea;
}

QColor dotColour(int64_t peak, int64_t redLine) {
    if (peak > redLine) return Palette::accentRed;
    // Integer thresholds: with a red line of 150000, a peak above 150000 is red, 100001 to 150000
    // is amber, and 100000 or less is green.
    if (peak > 2 * redLine / 3) return Palette::accentAmber;
    return Palette::accentGreen;
}

QString redLineText(int64_t redLine) {
    return QStringLiteral("red line ") + QString::number(redLine / 1000) + u'K';
}

charts::ChartSpec spec(const std::vector<ChatSummary>& chats, int64_t redLine,
                       const std::optional<std::string>& hovered) {
    using namespace charts;
    ChartSpec chart;
    // A horizontal rule at the red line's token count, dashed, with the same "red line NK" text as
    // the timeline.
    chart.marks.emplace_back(RuleMark{RuleOrientation::Horizontal, static_cast<double>(redLine), 1, kRuleDash,
                                      Palette::faded(Palette::accentRed, kRuleOpacity), redLineText(redLine)});

    const double top = topDollars(chats);
    PointMark dots;
    dots.points.reserve(chats.size());
    for (size_t i = 0; i < chats.size(); ++i) {
        const ChatSummary& chat = chats[i];
        Point dot;
        dot.x = replies(chat);
        dot.y = static_cast<double>(chat.maxContext);
        dot.area = dotArea(chat, top);
        dot.colour = dotColour(chat.maxContext, redLine);
        // The hovered chat is matched by id and may therefore be a different index than before a
        // re-sort.
        dot.opacity = hovered && *hovered == chat.id ? kHoveredOpacity : kOpacity;
        // The id is the chat's index in `chats`, which callers use to map a dot back to its chat.
        dot.id = static_cast<int>(i);
        dots.points.push_back(dot);
    }
    chart.marks.emplace_back(std::move(dots));

    std::vector<Tick> xTicks;
    // The ticks are fixed decades. Those past the axis maximum depend on the chart code to hide
    // them.
    for (int64_t value : {1, 10, 100, 1000, 10000})
        xTicks.push_back({static_cast<double>(value), formatInteger(value)});
    chart.x.scale = AxisScale::Logarithmic;
    // A little room past both ends, so the dots at one reply and the longest chat's dot show whole.
    double mostReplies = 1;
    for (const ChatSummary& chat : chats) mostReplies = std::max(mostReplies, replies(chat));
    // With the 1.3 factor, the axis runs from about 0.77 up to 1.3 times the longest chat's reply
    // count.
    chart.x.min = 1 / kLogPadding;
    chart.x.max = mostReplies * kLogPadding;
    chart.x.ticks = std::move(xTicks);
    chart.x.grid = Palette::surfaceLine;
    chart.x.title = QStringLiteral("Replies (log scale)");

    chart.y.grid = Palette::surfaceLine;
    chart.y.label = [](double value) {
        // Token counts are whole: a fractional step would only repeat its neighbours' labels.
        if (value != std::trunc(value) || std::abs(value) > 9e15) return QString();
        return formatTokens(static_cast<int64_t>(value));
    };
    chart.interaction = NearestPoint{kHoverRadius, false};
    return chart;
}

std::optional<size_t> nearestDot(std::span<const QPointF> dots, QPointF pointer) {
    return charts::nearestWithin(dots, pointer, kHoverRadius, false);
}

std::optional<size_t> keyboardDot(const std::vector<ChatSummary>& chats, std::optional<size_t> from, bool forward) {
    if (from && *from >= chats.size()) from.reset();
    // Dots are ordered by replies, then peak, then index. The index breaks ties, so no two dots
    // are equal in this order.
    const auto place = [&chats](size_t i) { return std::tuple(replies(chats[i]), chats[i].maxContext, i); };
    // One pass, no sorted copy: a map may hold tens of thousands of chats, and a key moves one dot.
    std::optional<size_t> best;
    for (size_t i = 0; i < chats.size(); ++i) {
        // Forward keeps only dots strictly after `from` and picks the smallest of them; backward
        // mirrors this. With no `from`, forward gives the first dot and backward the last.
        if (from && (forward ? place(i) <= place(*from) : place(i) >= place(*from))) continue;
        if (!best || (forward ? place(i) < place(*best) : place(i) > place(*best))) best = i;
    }
    // At either end no dot qualifies, so the selection stays on `from`. With an empty list the
    // result is no dot.
    return best ? best : from;
}

HoverCaption hoverCaption(const ChatSummary& chat, const Money& money) {
    // Two lines: the first has the project and the title, and the second has the reply count, the
    // peak and the dollars (a dash when unknown).
    return {LogText::line(ProjectName::displayName(chat.project)) + QStringLiteral(" · ") + LogText::line(chat.title()),
            formatCount(chat.replies, u"reply", u"replies") + QStringLiteral(" · peak ") +
                formatTokens(chat.maxContext) + QStringLiteral(" · ") + money.textOrDash(chat.usdWithHelpers())};
}

QString explanation() {
    return QStringLiteral("Each dot is a chat. Bigger dot = more $. Click one to see what happened inside it.");
}

QString openHint() {
    return QStringLiteral("Click to open");
}

QString emptyText() {
    return QStringLiteral("No chats in this period.");
}

}  // namespace plovik::ChatMap
