/*
 * Maps the screens' symbol names to a drawing and draws it. One compile-time table, sorted by
 * name, gives each name a Material Icons code point or an SVG resource path; find bisects it. draw
 * then renders the glyph in the symbols font when the code point is nonzero, or else renders the
 * SVG into an image tinted with the colour. Names the table lacks go to one replaceable handler,
 * kept in a function-local static, which by default reports each name once on standard error.
 */
#include "app/look/Symbols.h"

#include "app/look/Fonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>

namespace plovik::Symbols {
namespace {

// Names as the screens use them; the Material Icons name of each glyph after it.
constexpr Symbol kSymbols[] = {
    {"arrow.clockwise", 0xE5D5, {}},                     // refresh
    {"arrow.clockwise.circle.fill", 0xE9D8, {}},         // replay_circle_filled
    {"arrow.counterclockwise.circle.fill", 0xE8BA, {}},  // settings_backup_restore
    {"arrow.down.circle.fill", 0xF181, {}},              // arrow_circle_down
    {"arrow.right", 0xE5C8, {}},                         // arrow_forward
    {"arrow.right.circle.fill", 0xEAAA, {}},             // arrow_circle_right
    {"arrow.triangle.2.circlepath", 0xE627, {}},         // sync
    {"arrow.up.to.line", 0xE25A, {}},                    // vertical_align_top
    {"arrow.uturn.backward.circle.fill", 0xE166, {}},    // undo
    {"bell.badge", 0xE7F7, {}},                          // notifications_active
    {"bell.badge.fill", 0xE7F7, {}},                     // notifications_active
    {"bolt.fill", 0xEA0B, {}},                           // bolt
    {"bubble.left.and.bubble.right.fill", 0xE0BF, {}},   // forum
    {"calendar.badge.clock", 0xEB7B, {}},                // event_repeat
    {"calendar.badge.exclamationmark", 0xE615, {}},      // event_busy
    {"character.book.closed.fill", 0xEA19, {}},          // menu_book
    {"chart.bar.fill", 0xE26B, {}},                      // bar_chart
    {"chart.bar.xaxis.ascending", 0xE202, {}},           // signal_cellular_alt
    {"chart.line.downtrend.xyaxis", 0xE8E3, {}},         // trending_down
    {"chart.line.uptrend.xyaxis", 0xE8E5, {}},           // trending_up
    {"chart.pie.fill", 0xE6C4, {}},                      // pie_chart
    {"chart.xyaxis.line", 0xE6E1, {}},                   // show_chart
    {"checkmark", 0xE5CA, {}},                           // check
    {"checkmark.circle.fill", 0xE86C, {}},               // check_circle
    {"checkmark.seal.fill", 0xEF76, {}},                 // verified
    {"chevron.down", 0xE5CF, {}},                        // expand_more
    {"chevron.left", 0xE5CB, {}},                        // chevron_left
    {"chevron.right", 0xE5CC, {}},                       // chevron_right
    {"chevron.up", 0xE5CE, {}},                          // expand_less
    {"circle.dashed", 0xE836, {}},                       // radio_button_unchecked
    {"circle.fill", 0xEF4A, {}},                         // circle
    {"circle.grid.cross.fill", 0xE6DD, {}},              // bubble_chart
    {"clock.arrow.circlepath", 0xE889, {}},              // history
    {"clock.badge.exclamationmark", 0xE426, {}},         // timer_off
    {"command", 0xEAE7, {}},                             // keyboard_command_key
    {"diamond.fill", 0, ":/icons/diamond.fill.svg"},
    {"doc.on.clipboard", 0xE14D, {}},                  // content_copy
    {"doc.text.fill", 0xE873, {}},                     // description
    {"doc.text.magnifyingglass", 0xE880, {}},          // find_in_page
    {"dollarsign.circle.fill", 0xE263, {}},            // monetization_on
    {"exclamationmark.lock.fill", 0xE641, {}},         // no_encryption
    {"exclamationmark.triangle.fill", 0xE002, {}},     // warning
    {"flag.fill", 0xE153, {}},                         // flag
    {"flame.fill", 0xEF55, {}},                        // local_fire_department
    {"folder.badge.plus", 0xE2CC, {}},                 // create_new_folder
    {"folder.badge.questionmark", 0xEB83, {}},         // folder_off
    {"folder.fill", 0xE2C7, {}},                       // folder
    {"function", 0xE24A, {}},                          // functions
    {"gauge.with.dots.needle.33percent", 0xE9E4, {}},  // speed
    {"gauge.with.needle.fill", 0xE9E4, {}},            // speed
    {"gearshape", 0xE8B8, {}},                         // settings
    {"gearshape.fill", 0xE8B8, {}},                    // settings
    {"hand.raised.fill", 0xE764, {}},                  // back_hand
    {"hand.raised.square.fill", 0xE769, {}},           // front_hand
    {"hourglass", 0xE88B, {}},                         // hourglass_empty
    {"info.circle", 0xE88F, {}},                       // info_outline
    {"leaf.fill", 0xEA35, {}},                         // eco
    {"lightbulb.fill", 0xE0F0, {}},                    // lightbulb
    {"line.diagonal", 0, ":/icons/line.diagonal.svg"},
    {"list.bullet.clipboard.fill", 0xE85D, {}},                // assignment
    {"list.bullet.rectangle.fill", 0xE0EE, {}},                // list_alt
    {"lock.fill", 0xE897, {}},                                 // lock
    {"lock.shield.fill", 0xE32A, {}},                          // security
    {"macwindow", 0xE069, {}},                                 // web_asset
    {"percent", 0xEB58, {}},                                   // percent
    {"person.2.fill", 0xE7FB, {}},                             // people
    {"photo.on.rectangle.angled", 0xE413, {}},                 // photo_library
    {"play.circle.fill", 0xE038, {}},                          // play_circle_filled
    {"questionmark.circle", 0xE8FD, {}},                       // help_outline
    {"questionmark.circle.fill", 0xE887, {}},                  // help
    {"questionmark.folder", 0xEB83, {}},                       // folder_off
    {"rectangle.bottomthird.inset.filled", 0xE06C, {}},        // call_to_action
    {"scalemass.fill", 0xEB5F, {}},                            // scale
    {"slider.horizontal.3", 0xE429, {}},                       // tune
    {"sparkle", 0xF0EC, {}},                                   // star_rate
    {"sparkles", 0xE65F, {}},                                  // auto_awesome
    {"speaker.wave.3.fill", 0xE050, {}},                       // volume_up
    {"square.and.arrow.up", 0xE6B8, {}},                       // ios_share
    {"square.and.pencil", 0xE745, {}},                         // edit_note
    {"square.split.2x1.fill", 0xE949, {}},                     // vertical_split
    {"square.stack.3d.up.fill", 0xE53B, {}},                   // layers
    {"square.stack.3d.up.slash", 0xE53C, {}},                  // layers_clear
    {"square.stack.3d.up.slash.fill", 0xE53C, {}},             // layers_clear
    {"stethoscope", 0xEAA2, {}},                               // monitor_heart
    {"tablecells.fill", 0xE265, {}},                           // table_chart
    {"terminal.fill", 0xEB8E, {}},                             // terminal
    {"text.bubble.fill", 0xE0B7, {}},                          // chat
    {"text.line.last.and.arrowtriangle.forward", 0xE261, {}},  // short_text
    {"text.quote", 0xE244, {}},                                // format_quote
    {"wand.and.stars", 0xE663, {}},                            // auto_fix_high
    {"wifi.slash", 0xE648, {}},                                // wifi_off
    {"xmark", 0xE5CD, {}},                                     // close
    {"xmark.octagon.fill", 0xE99A, {}},                        // dangerous
};

// Checked at compile time: each name must compare strictly below the next, so a repeat or a
// misplaced entry stops the build rather than making find miss it. Entries may share a code point,
// as several do; only names must differ.
static_assert(std::adjacent_find(std::begin(kSymbols), std::end(kSymbols),
                                 [](const Symbol& a, const Symbol& b) { return !(a.name < b.name); }) ==
                  std::end(kSymbols),
              "kSymbols must stay sorted by name without repeats: find() bisects it");

// A view over the table's bytes for Qt's string functions, with no copy; the names are ASCII, so
// reading them as Latin-1 gives the same characters.
QLatin1String latin1(std::string_view text) {
    return QLatin1String(text.data(), static_cast<qsizetype>(text.size()));
}

// The default handler. The set holds each name already reported, and insert gives false for a
// repeat, which returns before printing, so a name drawn every frame costs one line in all.
void reportOnce(QStringView name) {
    static std::set<QString> reported;  // the GUI thread's; only keeps standard error short
    if (!reported.insert(name.toString()).second) return;
    fmt::print(stderr, "plovik: no symbol named \"{}\"\n", name.toString().toStdString());
    std::fflush(stderr);
}

// Holds the handler that draw calls. As a function-local static it starts as reportOnce on first
// use, and setMissingNameHandler swaps it in place.
MissingNameHandler& missingNameHandler() {
    static MissingNameHandler handler = reportOnce;
    return handler;
}

// The baseline centres the glyph's ascent-to-descent band on the box: with the box centred at y
// 50, an ascent of 20 and a descent of 4, the baseline sits at 58, so the glyph spans 38 to 62
// around 50; x centres its advance the same way.
void drawGlyph(QPainter& painter, const QRectF& box, char16_t glyph, int pixelSize, const QColor& colour) {
    const QFont font = Fonts::symbols(pixelSize);
    const QFontMetricsF metrics(font);
    const QString text{QChar(glyph)};
    // Material Icons draws each glyph in its em square, from the baseline up: centre that square in the box.
    const QPointF baseline(box.center().x() - metrics.horizontalAdvance(text) / 2,
                           box.center().y() + (metrics.ascent() - metrics.descent()) / 2);
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(baseline, text);
    painter.restore();
}

void drawSvg(QPainter& painter, const QRectF& box, std::string_view path, int pixelSize, const QColor& colour) {
    QSvgRenderer renderer(QString(latin1(path)));
    // A drawing that fails to load draws nothing, yet draw still returns true, since the name was
    // found.
    if (!renderer.isValid()) return;
    // The drawing gives the shape; the colour is laid over its pixels, as a glyph takes the pen's colour.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The image is made in device pixels so it stays sharp on dense screens: 16 pixels at a ratio
    // of 1.5 gives a 24-pixel square. The floor of 1 still makes an image for a size of zero or
    // less.
    const int side = std::max(1, static_cast<int>(std::ceil(pixelSize * ratio)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner painter ends when the block closes, before the image is drawn below.
        QPainter shape(&image);
        renderer.render(&shape, QRectF(0, 0, side, side));
        // SourceIn lays the colour only where the drawing left alpha, keeping its edges' coverage;
        // the colour's own alpha multiplies in, so a faded colour fades the symbol.
        shape.setCompositionMode(QPainter::CompositionMode_SourceIn);
        shape.fillRect(image.rect(), colour);
    }
    // With the ratio set, the image counts as pixelSize logical pixels, matching the target
    // square, which is centred on the box like a glyph.
    image.setDevicePixelRatio(ratio);
    const QRectF target(box.center().x() - pixelSize / 2.0, box.center().y() - pixelSize / 2.0, pixelSize, pixelSize);
    painter.drawImage(target, image);
}

}  // namespace

std::span<const Symbol> all() {
    return kSymbols;
}

const Symbol* find(QStringView name) {
    // An entry sorts before the name when the name compares above it; for ASCII names this is the
    // same byte order the static_assert checks.
    const auto found =
        std::lower_bound(std::begin(kSymbols), std::end(kSymbols), name,
                         [](const Symbol& s, QStringView n) { return QStringView(n).compare(latin1(s.name)) > 0; });
    // lower_bound gives the first entry not below the name, so only an exact match counts:
    // "chevron" lands on "chevron.down" and gives nullptr.
    if (found == std::end(kSymbols) || name != latin1(found->name)) return nullptr;
    return found;
}

bool draw(QPainter& painter, const QRectF& box, QStringView name, int pixelSize, const QColor& colour) {
    const Symbol* symbol = find(name);
    if (!symbol) {
        // Nothing is drawn for an unknown name; the handler decides whether that is only reported
        // or fails the run.
        if (const MissingNameHandler& handler = missingNameHandler()) handler(name);
        return false;
    }
    // A zero code point marks an SVG entry, so no glyph entry may use 0.
    if (symbol->glyph != 0)
        drawGlyph(painter, box, symbol->glyph, pixelSize, colour);
    else
        drawSvg(painter, box, symbol->svg, pixelSize, colour);
    return true;
}

MissingNameHandler setMissingNameHandler(MissingNameHandler handler) {
    // An empty handler is replaced by reportOnce, so the stored handler is never empty;
    // std::exchange hands back the old one for the caller to restore.
    return std::exchange(missingNameHandler(), handler ? std::move(handler) : MissingNameHandler(reportOnce));
}

}  // namespace plovik::Symbols
