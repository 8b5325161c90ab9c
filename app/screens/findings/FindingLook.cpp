/*
 * Maps a finding's kind and tone to the colour, symbol name, code and header texts used to draw
 * it. A good tone overrides the kind with green and a seal symbol; otherwise the kind decides
 * everything.
 */
#include "app/screens/findings/FindingLook.h"

#include "app/look/Palette.h"

namespace plovik::FindingLook {

QColor kindColour(Finding::Kind kind) {
    switch (kind) {
        case Finding::Kind::bigComeback:
            return Palette::accentAmber;
        case Finding::Kind::redLineOverrun:
        case Finding::Kind::runaway:
            return Palette::accentRed;
        case Finding::Kind::heavyStart:
            return Palette::accentPurple;
        case Finding::Kind::noisyContext:
            return Palette::accentTeal;
        case Finding::Kind::trend:
            return Palette::accentBlue;
    }
    // Reached only for a value outside the listed enumerators, which falls back to the trend's
    // blue.
    return Palette::accentBlue;
}

QColor tint(const Finding& finding) {
    return finding.tone == Finding::Tone::good ? Palette::accentGreen : kindColour(finding.kind);
}

QString symbolName(const Finding& finding) {
    if (finding.tone == Finding::Tone::good) return QStringLiteral("checkmark.seal.fill");
    switch (finding.kind) {
        case Finding::Kind::bigComeback:
            return QStringLiteral("arrow.clockwise.circle.fill");
        case Finding::Kind::redLineOverrun:
            return QStringLiteral("flame.fill");
        case Finding::Kind::runaway:
            return QStringLiteral("calendar.badge.exclamationmark");
        case Finding::Kind::heavyStart:
            return QStringLiteral("scalemass.fill");
        case Finding::Kind::noisyContext:
            return QStringLiteral("speaker.wave.3.fill");
        case Finding::Kind::trend:
            return QStringLiteral("chart.line.uptrend.xyaxis");
    }
    // The same fallback as kindColour: the trend's symbol.
    return QStringLiteral("chart.line.uptrend.xyaxis");
}

QString code(Finding::Kind kind) {
    // toRaw's text is read as Latin-1 with its explicit size, so it needs no terminating null.
    const std::string_view raw = toRaw(kind);
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

std::optional<QString> savingText(const Finding& finding, const Money& money) {
    // The checks run in order: a good finding or a trend never shows a saving, even when savingUSD
    // is set.
    if (finding.tone == Finding::Tone::good || finding.kind == Finding::Kind::trend) return std::nullopt;
    if (!finding.savingUSD) return QStringLiteral("Saving UNKNOWN");
    return QStringLiteral("Save \u2248 ") + money.textOrDash(finding.savingUSD);
}

QColor savingColour(const Finding& finding) {
    // The colour depends on savingUSD alone, not on the tone.
    return finding.savingUSD ? Palette::accentGreen : Palette::textTertiary;
}

}  // namespace plovik::FindingLook
