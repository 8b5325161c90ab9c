#include "app/widgets/Delta.h"

#include "app/look/Formatters.h"
#include "app/look/Palette.h"

#include <cmath>

namespace plovik {

std::optional<QString> Delta::text() const {
    if (!now || !before) return std::nullopt;
    if (kind == Kind::Percent && *before == 0) return std::nullopt;
    const double change = kind == Kind::Percent ? (*now - *before) / std::abs(*before) * 100 : (*now - *before) * 100;
    if (!std::isfinite(change)) return std::nullopt;
    if (std::abs(change) < 0.5) return QStringLiteral("→ same as before");
    // "12× vs before" only reads true when both values are positive; a negative base falls back to the percent.
    if (kind == Kind::Percent && change >= 900 && *before > 0)
        return QStringLiteral("↑ ") + roundedText(*now / *before) + QStringLiteral("× vs before");
    return (change < 0 ? QStringLiteral("↓ ") : QStringLiteral("↑ ")) + roundedText(std::abs(change)) +
           (kind == Kind::Percent ? QStringLiteral("%") : QStringLiteral(" pts")) + QStringLiteral(" vs before");
}

QColor Delta::colour() const {
    if (!now || !before) return Palette::textTertiary;
    const double difference = *now - *before;
    if (std::abs(difference) <= 1e-9) return Palette::textTertiary;
    const bool rose = difference > 0;
    return rose == lowerIsBetter ? Palette::accentRed : Palette::accentGreen;
}

}  // namespace plovik
