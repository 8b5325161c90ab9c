/*
 * Builds the estimate reminder as one row: the info symbol held to the top, and a wrapping label
 * that takes all the spare width. The constructor and setExtra both get their words from text(),
 * so both join the extra sentence the same way.
 */
#include "app/screens/findings/IndicativeNote.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"

#include <QHBoxLayout>

namespace plovik {

IndicativeNote::IndicativeNote(const std::optional<QString>& extra, int size, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolIcon(QStringLiteral("info.circle"), 11, Palette::textTertiary, 14, this), 0, Qt::AlignTop);
    // Kept in m_text so that setExtra can change the words without rebuilding the row.
    m_text = new PlainLabel(text(extra), this);
    m_text->setFont(Fonts::ui(size));
    m_text->setWordWrap(true);
    TextLabels::setTextColour(*m_text, Palette::textTertiary);
    row->addWidget(m_text, 1, Qt::AlignTop);
}

void IndicativeNote::setExtra(const std::optional<QString>& extra) {
    m_text->setText(text(extra));
}

QString IndicativeNote::text(const std::optional<QString>& extra) {
    QString note = QStringLiteral(
        "Indicative only: a nudge towards better habits, not a bill or a promise. Savings "
        "are estimated from your own chats with simple rules; real results will differ.");
    // An extra that holds an empty string still adds a trailing blank; only a missing one adds
    // nothing.
    if (extra) note += u' ' + *extra;
    return note;
}

}  // namespace plovik
