/*
 * Turns a chat's summary into the texts, colours and layout choices of its detail screen: a header
 * with the project, quoted first prompt, edited files and time span; four metric tiles; the note
 * under the cost tile; a label and colour for each re-save cause; and a prompt cut to a set number
 * of lines. The functions work from their arguments alone, except that model names come from the
 * built-in price table, which is made once and shared. The Money argument decides how dollars read
 * for the user's plan, and the red line decides the peak tile's colour.
 */
#include "app/screens/chats/ChatDetailText.h"

#include "app/look/Formatters.h"
#include "app/look/LogText.h"
#include "app/look/Palette.h"
#include "core/analysis/PriceTable.h"
#include "core/common/Text.h"
#include "core/logs/ClaudeCodeReader.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>

namespace plovik::ChatDetailText {

namespace {

constexpr int64_t kWorkedOnNames = 6;
constexpr double kBackgroundShown = 0.005;
constexpr QChar kOpenQuote = u'\u201C';
constexpr QChar kCloseQuote = u'\u201D';
constexpr QChar kEllipsis = u'\u2026';

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A function-local static, so the standard table is built on the first call and then reused by
// every modelLabel call.
const PriceTable& builtInPrices() {
    static const PriceTable table = PriceTable::standard();
    return table;
}

// The first prompt in typographic quotes. The logs' reader keeps only a prompt's first characters, so one of that
// length may go on: it ends in an ellipsis inside the quotes.
QString quotedPrompt(const std::string& prompt) {
    QString shown = LogText::shown(prompt);
    // A prompt as long as the reader's cut-off may have been cut, so trailing spaces go before the
    // ellipsis: "fix the " becomes "fix the…".
    if (Text::graphemeCount(prompt) >= ClaudeCodeReader::kFirstPromptCharacters) {
        while (!shown.isEmpty() && shown.back().isSpace()) shown.chop(1);
        shown += kEllipsis;
    }
    return kOpenQuote + shown + kCloseQuote;
}

// The last line of a prompt that goes on past it: cut with an ellipsis, keeping a closing quote.
QString lastPromptLine(const QString& rest, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    const QString whole = metrics.elidedText(rest, Qt::ElideRight, width);
    // When the text fits, or has no closing quote, plain eliding is enough.
    if (whole == rest || !rest.endsWith(kCloseQuote)) return whole;
    const QString close(kCloseQuote);
    // Otherwise the text is elided without its quote into the width less the quote's advance, and
    // the quote is added back, so the line ends in "…”".
    return metrics.elidedText(rest.chopped(1), Qt::ElideRight, width - metrics.horizontalAdvance(close)) + close;
}

}  // namespace

Header header(const ChatSummary& summary) {
    Header out;
    out.project = LogText::line(ProjectName::displayName(summary.project));
    out.chatID = LogText::line(summary.chatID);
    out.helper = summary.isHelper;
    const std::string title = summary.title();
    // A title equal to the chat's ID has no prompt text to show, so the prompt stays empty.
    if (title != summary.chatID)
        out.prompt = summary.firstPrompt ? quotedPrompt(*summary.firstPrompt) : LogText::shown(title);
    // Only when a name can be made from the edited files; the tooltip lists every edited path, one
    // per line.
    if (const std::optional<std::string> name = ChatName::fromEditedFiles(summary.editedFiles, kWorkedOnNames)) {
        out.workedOn = QStringLiteral("Worked on: ") + LogText::line(*name);
        QStringList paths;
        for (const std::string& path : summary.editedFiles) paths << qs(path);
        out.workedOnTip = paths.join(u'\n');
    }
    // Reads "first – last · model · id".
    out.span = formatDateTime(summary.first.micros) + QStringLiteral(" \u2013 ") + formatDateTime(summary.last.micros) +
               QStringLiteral(" · ") + modelLabel(summary.model) + QStringLiteral(" · ") + LogText::line(summary.id);
    return out;
}

QString modelLabel(const std::optional<std::string>& model) {
    if (!model) return QStringLiteral("unknown model");
    // A model the price table knows shows the table's name; any other shows its raw ID.
    if (const PriceTable::Entry* entry = builtInPrices().entry(*model)) return qs(entry->name);
    return LogText::line(*model);
}

std::array<MetricTileSpec, 4> tiles(const ChatSummary& summary, int64_t redLine, const Money& money) {
    std::array<MetricTileSpec, 4> out;
    out[0].label = QStringLiteral("Replies");
    out[0].icon = QStringLiteral("bubble.left.and.bubble.right.fill");
    out[0].tint = Palette::accentBlue;
    out[0].value = formatInteger(summary.replies);
    out[0].note = QString::number(summary.typedMessages) + u' ' +
                  countNoun(summary.typedMessages, u"typed message", u"typed messages");

    out[1].label = QStringLiteral("Peak size");
    out[1].icon = QStringLiteral("arrow.up.to.line");
    // Red only strictly above the red line; a peak equal to it stays green.
    out[1].tint = summary.maxContext > redLine ? Palette::accentRed : Palette::accentGreen;
    out[1].value = formatTokens(summary.maxContext);
    out[1].note = QStringLiteral("Median ") + formatTokens(summary.medianContext) + QStringLiteral(" · started at ") +
                  formatTokens(summary.firstContext);

    out[2].label = QStringLiteral("Cost");
    out[2].icon = QStringLiteral("dollarsign.circle.fill");
    out[2].tint = Palette::accentMint;
    out[2].value = money.planDollarText(summary.usdWithHelpers());
    out[2].note = costNote(summary, money);

    out[3].label = QStringLiteral("Comebacks");
    out[3].icon = QStringLiteral("arrow.clockwise.circle.fill");
    out[3].tint = Palette::accentAmber;
    out[3].value = QString::number(summary.comebacks.count);
    out[3].note = formatTokens(summary.comebacks.tokens) + QStringLiteral(" re-saved · ") +
                  money.planDollarText(summary.comebacks.usd);
    return out;
}

QString costNote(const ChatSummary& summary, const Money& money) {
    const std::optional<double> total = summary.usdWithHelpers();
    QStringList parts;
    if (const std::optional<QString> share = money.monthShareText(total)) parts << *share;
    // The no-rate text is asked for only when there is a total.
    if (const std::optional<QString> noRate = total ? money.noRateText() : std::nullopt) parts << *noRate;
    if (summary.helpers > 0)
        parts << money.planDollarText(summary.usd) + QStringLiteral(" chat + ") +
                     money.planDollarText(summary.helperUSD) + QStringLiteral(" in ") +
                     QString::number(summary.helpers) + u' ' + countNoun(summary.helpers, u"helper", u"helpers");
    // On the API plan the dollar figure already is the API price, so only the label is added;
    // other plans also show the total in USD.
    if (money.plan == Plan::api)
        parts << QStringLiteral("API-equivalent");
    else
        parts << formatUSD(total) + QStringLiteral(" API-equivalent");
    if (summary.backgroundUSD >= kBackgroundShown)
        parts << QStringLiteral("plus ") + money.planDollarText(summary.backgroundUSD) +
                     QStringLiteral(" background Haiku");
    return parts.join(QStringLiteral(" · "));
}

QString causeLabel(ResaveCause cause) {
    // Both switches send other, and any value not listed, to the fallback after the switch.
    switch (cause) {
        case ResaveCause::first:
            return QStringLiteral("Chat start");
        case ResaveCause::compaction:
            return QStringLiteral("After compaction");
        case ResaveCause::modelSwitch:
            return QStringLiteral("Model switch");
        case ResaveCause::expiry:
            return QStringLiteral("Comeback (expired)");
        case ResaveCause::other:
            break;
    }
    return QStringLiteral("Other");
}

QColor causeColour(ResaveCause cause) {
    switch (cause) {
        case ResaveCause::first:
            return Palette::textTertiary;
        case ResaveCause::compaction:
            return Palette::accentTeal;
        case ResaveCause::modelSwitch:
            return Palette::accentPurple;
        case ResaveCause::expiry:
            return Palette::accentRed;
        case ResaveCause::other:
            break;
    }
    return Palette::accentAmber;
}

Layout layout(int width, bool hasImages, bool hasHelpers) {
    // The wide layout needs the width and both images and helpers; either one missing keeps it
    // narrow.
    return Layout{hasImages, hasHelpers, width >= kWideWidth && hasImages && hasHelpers};
}

QString promptLines(const QString& prompt, const QFont& font, int width, int most) {
    // With no width or no lines allowed, the prompt comes back whole.
    if (width <= 0 || most <= 0) return prompt;
    QTextLayout layout(prompt, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line's start and length are fixed only once its width is set, so this must come before
        // they are read.
        line.setLineWidth(width);
        // With most = 3, lines one and two are added trimmed, and the third takes all the
        // remaining text, elided. A prompt that needs fewer lines ends the loop on its own.
        if (lines.size() == most - 1) {
            lines << lastPromptLine(prompt.mid(line.textStart()), font, width);
            break;
        }
        lines << prompt.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines.join(u'\n');
}

Body body(bool hasDetail, bool answered) {
    // Until an answer comes the body shows loading, whether or not there is detail.
    if (!answered) return Body::loading;
    return hasDetail ? Body::detail : Body::notFound;
}

}  // namespace plovik::ChatDetailText
