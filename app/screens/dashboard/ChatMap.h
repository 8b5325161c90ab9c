#pragma once

#include "app/charts/ChartSpec.h"
#include "app/models/Money.h"
#include "core/analysis/ChatSummary.h"

#include <QColor>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The chat map as plain values: one dot per chat, across by replies on a log axis, up by peak context, sized by its
// dollars and coloured by how close its peak came to the red line; the panel only draws and reports the pointer.
namespace plovik::ChatMap {

inline constexpr double kHoverRadius = 24;  // pixels; a dot exactly this far is not under the pointer
inline constexpr double kSmallestArea = 40;
inline constexpr double kAreaSpan = 1400;  // the most expensive chat's dot is kSmallestArea + kAreaSpan
inline constexpr double kHoveredOpacity = 0.95;
inline constexpr double kOpacity = 0.55;
inline constexpr int kCaptionHeight = 16;
inline constexpr int kEmptyHeight = 240;

// Chats with no reply sit with the one-reply chats: a log axis has no place for 0.
double replies(const ChatSummary& chat);
// The chat's dollars with its helpers; 0 when it has no priced reply.
double dollars(const ChatSummary& chat);
// The largest dollars among the priced chats, at least 0.01; 1 when no chat is priced.
double topDollars(const std::vector<ChatSummary>& chats);
// The dot's symbol area: kSmallestArea for a chat without dollars up to kSmallestArea + kAreaSpan for the top.
double dotArea(const ChatSummary& chat, double top);
// Red above the red line, amber above two thirds of it (in whole tokens), else green.
QColor dotColour(int64_t peak, int64_t redLine);
QString redLineText(int64_t redLine);

// The chart: the red line, then one point per chat whose id is its index in `chats`, the chat whose id is
// `hovered` drawn more opaque than the others.
charts::ChartSpec spec(const std::vector<ChatSummary>& chats, int64_t redLine,
                       const std::optional<std::string>& hovered);

// The index of the dot nearest `pointer` strictly within kHoverRadius; of dots equally near, the first.
std::optional<size_t> nearestDot(std::span<const QPointF> dots, QPointF pointer);

// The keyboard's walk over the dots, left to right: by replies, then peak context, then place in the list. The dot
// after `from` (`forward`) or before it, `from` itself at either end; from none, the first or the last. None without
// chats.
std::optional<size_t> keyboardDot(const std::vector<ChatSummary>& chats, std::optional<size_t> from, bool forward);

// The caption of a hovered chat: its project and title, and its numbers with its dollars in `money`'s terms.
struct HoverCaption {
    QString title;
    QString numbers;
};
HoverCaption hoverCaption(const ChatSummary& chat, const Money& money);
QString explanation();
QString openHint();
QString emptyText();

}  // namespace plovik::ChatMap
