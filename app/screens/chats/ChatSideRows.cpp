/*
 * Turns a chat's analysis results into rows of ready texts, colours and shares for the side
 * panels; it creates no widgets. Composition keys get labels from a fixed table and colours by
 * kind; unknown keys are shown as they are. Composition and tool rows take the leading entries in
 * the order given, up to kCompositionRows and kToolRows. Shares become text with one decimal and
 * become bar widths clamped to the bar's area.
 */
#include "app/screens/chats/ChatSideRows.h"

#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "app/screens/chats/ChatDetailText.h"

#include <algorithm>
#include <string_view>

namespace plovik::ChatSideRows {

namespace {

constexpr double kSmallestShare = 0.001;

// Uses the view's explicit length, so the text need not end in a null.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString compositionLabel(const std::string& key) {
    // Built once on the first call. A key missing from the table is shown raw.
    static const std::map<std::string_view, const char*> labels = {
        {"tool_output", "Tool output"},
        {"ai_tool_calls", "AI tool calls"},
        {"auto_attachments", "Automatic add-ons"},
        {"ai_text", "AI text"},
        {"ai_thinking", "AI thinking"},
        {"user_text", "Your text"},
        {"other_user_text", "Other inserted text"},
        {"images_est_chars", "Images"},
    };
    const auto found = labels.find(key);
    return found == labels.end() ? qs(key) : QString::fromUtf8(found->second);
}

QColor compositionColour(const std::string& key) {
    if (key == "user_text") return Palette::accentGreen;
    // Any key beginning with "tool" counts as tool text, as well as the AI's tool calls.
    if (key.starts_with("tool") || key == "ai_tool_calls") return Palette::accentBlue;
    return Palette::textSecondary;
}

QString sourceLabel(ImageRef::Source source) {
    switch (source) {
        case ImageRef::Source::typed:
            return QStringLiteral("Pasted by you");
        case ImageRef::Source::tool:
            return QStringLiteral("From tools");
        case ImageRef::Source::other:
            break;
    }
    // "other", and any value the switch does not name, both end here.
    return QStringLiteral("Other");
}

}  // namespace

// Goes through every cause in kAllResaveCauses order. A cause missing from the map takes a
// value-initialised Amount, and a count of 0 dims the row. For example, count 3 reads "3×".
std::vector<ResaveRow> resaveRows(const std::map<ResaveCause, PeriodSummary::Amount>& resaves, const Money& money) {
    std::vector<ResaveRow> rows;
    for (const ResaveCause cause : kAllResaveCauses) {
        const auto found = resaves.find(cause);
        const PeriodSummary::Amount amount = found == resaves.end() ? PeriodSummary::Amount{} : found->second;
        rows.push_back({cause, ChatDetailText::causeLabel(cause), ChatDetailText::causeColour(cause),
                        QString::number(amount.count) + u'\u00D7', formatTokens(amount.tokens),
                        money.planDollarText(amount.usd), amount.count == 0 ? kDimmedOpacity : 1.0});
    }
    return rows;
}

std::vector<ShareRow> compositionRows(const ChatDetail& detail) {
    std::vector<ShareRow> rows;
    // No sorting here: the entries keep the order ChatDetail gives, cut to the first seven.
    for (size_t i = 0; i < std::min(detail.composition.size(), kCompositionRows); ++i) {
        const ChatDetail::Share& entry = detail.composition[i];
        rows.push_back({qs(entry.key), compositionLabel(entry.key), compositionColour(entry.key), entry.share,
                        shareText(entry.share)});
    }
    return rows;
}

std::vector<ShareRow> toolRows(const ChatDetail& detail) {
    std::vector<ShareRow> rows;
    for (size_t i = 0; i < std::min(detail.toolOutput.size(), kToolRows); ++i) {
        const ChatDetail::ToolShare& entry = detail.toolOutput[i];
        // The tool name serves as both id and label. Every tool bar has the same blue, faded to
        // 0.6.
        rows.push_back({qs(entry.tool), qs(entry.tool), Palette::faded(Palette::accentBlue, kToolBarOpacity),
                        entry.share, shareText(entry.share)});
    }
    return rows;
}

QString shareText(double share) {
    // The negated comparison also sends NaN to "<0.1%". For example, 0.457 gives "45.7%" and
    // 0.0005 gives "<0.1%".
    if (!(share >= kSmallestShare)) return QStringLiteral("<0.1%");
    return localeNumber(share * 100, 1) + u'%';
}

double barWidth(double share, double area) {
    // A chat of tool output alone has tool shares above 1 (they are shares of the rest of its text): its bar fills
    // the area and stops there.
    const double fraction = std::clamp(share, 0.0, 1.0);
    // In a 200-wide area, share 0.3 gives 60, share 0 gives the minimum 2, and share 1.5 is
    // clamped to 1 and gives 200.
    return std::min(std::max(fraction * area, kMinBarWidth), std::max(area, kMinBarWidth));
}

std::vector<ImageRow> imageRows(const std::vector<ChatDetail::ImageGroup>& images) {
    std::vector<ImageRow> rows;
    for (const ChatDetail::ImageGroup& group : images) {
        ImageRow row{
            qs(group.id()), sourceLabel(group.source),  QString::number(group.count), formatTokens(group.tokens),
            std::nullopt,   formatTokens(group.carried)};
        // The note appears only when some images lack a size. For example, 2 gives "2 images had
        // no readable size."
        if (group.unknownSize >= 1)
            row.unknownReason = QString::number(group.unknownSize) + u' ' +
                                countNoun(group.unknownSize, u"image", u"images") +
                                QStringLiteral(" had no readable size.");
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<HelperRow> helperRows(const std::vector<ChatSummary>& helpers, const Money& money) {
    std::vector<HelperRow> rows;
    for (const ChatSummary& helper : helpers) {
        const std::string title = helper.title();
        // When the title is just the chat id, it is left out so the id is not shown twice.
        rows.push_back({qs(helper.id), qs(helper.chatID),
                        title == helper.chatID ? std::nullopt : std::optional<QString>(qs(title)),
                        formatDateTime(helper.first.micros),
                        QString::number(helper.replies) + u' ' + countNoun(helper.replies, u"reply", u"replies"),
                        QStringLiteral("peak ") + formatTokens(helper.maxContext), money.planDollarText(helper.usd)});
    }
    return rows;
}

}  // namespace plovik::ChatSideRows
