#pragma once

#include "core/store/ScanReport.h"

#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace plovik {

class PlainLabel;
class SymbolIcon;

// What the progress panel shows for a scan's state. While a scan runs with a total to measure against, a bar and
// a count line; otherwise (no progress reported yet, both totals 0, or no scan: the numbers being worked out) a
// spinner. The texts follow whether a scan runs.
struct ScanProgressView {
    QString symbol;
    QString title;
    bool determinate = false;
    double barValue = 0;  // 0 to 1; meaningful when determinate
    QString countLine;    // "2 of 5 chat files · 1.2 MB of 3.4 MB"; empty unless determinate
    QString explanation;

    // The bar is bytes read over bytes to read when that total is above 0, else files over files; either way
    // capped at 1 (a file that grew while it was read, or one counted late, must not overflow the bar) and never
    // below 0. Counts use the locale's grouping, byte counts decimal units ("0 bytes", "1.5 kB", "12.3 MB").
    static ScanProgressView of(bool scanning, const std::optional<ScanProgress>& progress);
};

// A byte count in decimal units through the user's locale.
QString formatBytes(int64_t bytes);

// The panel shown while a scan reads the logs or while the numbers are being worked out. The full look is a plain
// glass card with a pulsing symbol and a title over the progress and an explaining text, all centred; the compact
// look is just the progress and a small text, left-aligned and full width, for a place inside another panel.
// The screen decides when to show it and feeds it the library's scanning state.
class ScanProgressPanel : public QWidget {
    Q_OBJECT

public:
    explicit ScanProgressPanel(bool compact = false, QWidget* parent = nullptr);

    void setState(bool scanning, const std::optional<ScanProgress>& progress);
    const ScanProgressView& view() const { return m_view; }
    bool compact() const { return m_compact; }

    static constexpr int kBarMaxWidth = 420;
    static constexpr int kTextMaxWidth = 460;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void apply();
    void followAnimations();

    bool m_compact;
    ScanProgressView m_view;
    SymbolIcon* m_symbol = nullptr;
    PlainLabel* m_title = nullptr;
    QWidget* m_bar;
    QWidget* m_spinner;
    PlainLabel* m_count;
    PlainLabel* m_explanation;
    QVariantAnimation m_pulse;  // the symbol's opacity, 1 to 0.4 and back, once a second
    QVariantAnimation m_spin;   // the spinner's angle
};

}  // namespace plovik
