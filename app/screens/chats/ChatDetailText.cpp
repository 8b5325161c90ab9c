#include "app/screens/chats/ChatDetailText.h"

#include "app/look/Formatters.h"
#include "app/look/LogText.h"
#include "app/look/Palette.h"
#include "core/analysis/PriceTable.h"

#include <QStringList>

namespace plovik::ChatDetailText {

namespace {

constexpr int64_t kWorkedOnNames = 6;
constexpr double kBackgroundShown = 0.005;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

const PriceTable& builtInPrices() {
    static const PriceTable table = PriceTable::standard();
    return table;
}

}  // namespace

Header header(const ChatSummary& summary) {
    Header out;
    out.project = LogText::line(ProjectName::displayName(summary.project));
    out.chatID = LogText::line(summary.chatID);
    out.helper = summary.isHelper;
    const std::string title = summary.title();
    if (title != summary.chatID)
        out.prompt = summary.firstPrompt
                         ? QString(QStringLiteral("\u201C") + LogText::shown(*summary.firstPrompt) +
                                   QStringLiteral("\u201D"))
                         : LogText::shown(title);
    if (const std::optional<std::string> name = ChatName::fromEditedFiles(summary.editedFiles, kWorkedOnNames)) {
        out.workedOn = QStringLiteral("Worked on: ") + LogText::line(*name);
        QStringList paths;
        for (const std::string& path : summary.editedFiles) paths << qs(path);
        out.workedOnTip = paths.join(u'\n');
    }
    out.span = formatDateTime(summary.first.micros) + QStringLiteral(" \u2013 ") + formatDateTime(summary.last.micros) +
               QStringLiteral(" · ") + modelLabel(summary.model) + QStringLiteral(" · ") + LogText::line(summary.id);
    return out;
}

QString modelLabel(const std::optional<std::string>& model) {
    if (!model) return QStringLiteral("unknown model");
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
    if (const std::optional<QString> noRate = total ? money.noRateText() : std::nullopt) parts << *noRate;
    if (summary.helpers > 0)
        parts << money.planDollarText(summary.usd) + QStringLiteral(" chat + ") +
                     money.planDollarText(summary.helperUSD) + QStringLiteral(" in ") +
                     QString::number(summary.helpers) + u' ' + countNoun(summary.helpers, u"helper", u"helpers");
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
    return Layout{hasImages, hasHelpers, width >= kWideWidth && hasImages && hasHelpers};
}

Body body(bool hasDetail, bool answered) {
    if (hasDetail) return Body::detail;
    return answered ? Body::notFound : Body::loading;
}

}  // namespace plovik::ChatDetailText
