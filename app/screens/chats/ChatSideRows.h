#pragma once

#include "app/models/Money.h"
#include "core/analysis/ChatDetail.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

// The rows of the chat page's side panels (re-saves, composition, images, helper chats) as texts and colours, so
// that the panels only lay them out.
namespace plovik::ChatSideRows {

// One cause of re-saving: always all five, in cause order, a cause without re-saves as 0×, dimmed.
struct ResaveRow {
    ResaveCause cause = ResaveCause::first;
    QString label;
    QColor colour;
    QString count;  // "3×"
    QString tokens;
    QString dollars;  // plan dollars; "—" on a plan without a rate
    double opacity = 1;
};
std::vector<ResaveRow> resaveRows(const std::map<ResaveCause, PeriodSummary::Amount>& resaves, const Money& money);

// A share of the chat's text with its bar.
struct ShareRow {
    QString id;  // the composition key or the tool name
    QString label;
    QColor colour;
    double share = 0;
    QString shareText;
};
// The first seven composition entries, labelled and coloured.
std::vector<ShareRow> compositionRows(const ChatDetail& detail);
// The first five tools of the tool output.
std::vector<ShareRow> toolRows(const ChatDetail& detail);
// "<0.1%" below 0.001 (zero included), else one decimal in the user's locale: "45.7%".
QString shareText(double share);
// The bar's width in an area of `area` pixels: the share of it, never wider than the area nor narrower than 2.
double barWidth(double share, double area);

struct ImageRow {
    QString id;
    QString from;
    QString images;
    QString tokens;
    std::optional<QString> unknownReason;  // "2 images had no readable size."
    QString carried;
};
std::vector<ImageRow> imageRows(const std::vector<ChatDetail::ImageGroup>& images);

struct HelperRow {
    QString id;
    QString chatID;
    std::optional<QString> title;  // none when it is the chat id
    QString first;
    QString replies;  // "14 replies"
    QString peak;     // "peak 12K"
    QString dollars;
};
std::vector<HelperRow> helperRows(const std::vector<ChatSummary>& helpers, const Money& money);

inline constexpr size_t kCompositionRows = 7;
inline constexpr size_t kToolRows = 5;
inline constexpr double kMinBarWidth = 2;
inline constexpr double kDimmedOpacity = 0.45;
inline constexpr double kToolBarOpacity = 0.6;

}  // namespace plovik::ChatSideRows
