#pragma once

#include "core/nudges/NudgeConfig.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

namespace plovik {

// One sample line of the status line that the nudges show in Claude Code.
struct StatusLineSample {
    QString text;  // the status line's own text, without the model's prefix
    NudgeConfig::Level level = NudgeConfig::Level::ok;
    bool colors = true;

    bool operator==(const StatusLineSample&) const = default;
};

// The samples that preview a configuration: a size below amber (amberK - 40, at least 10), one past amber
// (amberK + 10) and one past red (redK + 10); and, while the expired-chat warning is on, the red line of a big
// expired chat (the larger of redK and comebackK, + 50) with the warning after it. Sizes saturate at the 64-bit
// limits, so a hand-edited nudge.json with huge thresholds still gives sensible lines.
std::vector<StatusLineSample> statusLineSamples(const NudgeConfig& config);

// A sample status line as Claude Code shows it: "Opus 5.5 | " in textSecondary, then the text in its level's
// colour (green, amber, red), or in textPrimary when the status line's colours are off; 12.5-pixel monospaced
// type on one line, cut at the end when too narrow.
class StatusLinePreview : public QWidget {
    Q_OBJECT

public:
    explicit StatusLinePreview(const StatusLineSample& sample, QWidget* parent = nullptr);

    void setSample(const StatusLineSample& sample);
    const StatusLineSample& sample() const { return m_sample; }

    static QString prefix() { return QStringLiteral("Opus 5.5 | "); }
    // The colour of a sample's text.
    static QColor colourOf(NudgeConfig::Level level, bool colors);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StatusLineSample m_sample;
};

}  // namespace plovik
