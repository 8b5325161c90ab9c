/*
 * Builds the sheet that adds a user marker: a label field, a date field bounded by dayRange and
 * starting on today, and Cancel and Add buttons, all in one padded column. The Add button stays
 * disabled until canAdd accepts the label text. add() checks the label again, builds the marker
 * with makeMarker, appends it to the insights model and calls the dismiss callback. The static
 * helpers hold the rules, so they work without a sheet.
 */
#include "app/screens/trend/AddMarkerSheet.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/models/InsightsModel.h"
#include "app/platform/Clock.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/TextLabels.h"

#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace plovik {

namespace {

constexpr int kPadding = 26;
constexpr int kSpacing = 16;

// Tabs and any Unicode space separator count as blank; line breaks are neither, which is why
// trimmedLabel keeps them.
bool isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

}  // namespace

AddMarkerSheet::AddMarkerSheet(InsightsModel& insights, const Clock& clock, std::function<void()> dismiss,
                               QWidget* parent)
    : Backdrop(parent), m_insights(insights), m_dismiss(std::move(dismiss)) {
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);
    column->addWidget(TextLabels::plainLabel(QStringLiteral("Add a marker"), Fonts::ui(22, Fonts::Weight::heavy),
                                             Palette::textPrimary, this));
    PlainLabel* text = TextLabels::plainLabel(
        QStringLiteral("Mark the day you changed a habit, such as starting fresh chats more often, so you can see "
                       "what happened after it."),
        Fonts::ui(13), Palette::textSecondary, this);
    text->setWordWrap(true);
    column->addWidget(text);

    m_label = new QLineEdit(this);
    m_label->setPlaceholderText(QStringLiteral("What changed"));
    column->addWidget(m_label);

    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(10);
    dateRow->addWidget(TextLabels::plainLabel(QStringLiteral("Date"), Fonts::ui(13), Palette::textPrimary, this));
    m_date = new QDateEdit(this);
    m_date->setCalendarPopup(true);
    // Clock time is in microseconds; dividing by 1000 gives the milliseconds QDateTime expects,
    // and date() takes the local day.
    const QDate today = QDateTime::fromMSecsSinceEpoch(clock.now().micros / 1000).date();
    std::optional<Instant> firstReply;
    // When the snapshot tests false or has no span, firstReply stays empty and the date range
    // starts today.
    if (const AnalysisSnapshot& analysis = insights.analysis())
        if (const auto span = analysis->span()) firstReply = span->first;
    const DayRange days = dayRange(firstReply, today);
    m_date->setDateRange(days.first, days.last);
    m_date->setDate(today);
    dateRow->addWidget(m_date);
    dateRow->addStretch(1);
    column->addLayout(dateRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new GlassPillButton(QStringLiteral("Cancel"), GlassPillButton::Kind::secondary, this);
    m_add = new GlassPillButton(QStringLiteral("Add"), GlassPillButton::Kind::primary, this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_add);
    column->addLayout(buttons);

    // Starts disabled because the label field starts empty and textChanged fires only when the
    // text changes.
    m_add->setEnabled(false);
    connect(m_label, &QLineEdit::textChanged, this, [this](const QString& label) { m_add->setEnabled(canAdd(label)); });
    connect(m_add, &QAbstractButton::clicked, this, &AddMarkerSheet::add);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_dismiss(); });
}

// Scans in from both ends until each meets a character that is not blank, so "  Trim \t" gives
// "Trim" and a label made only of blanks gives an empty string.
QString AddMarkerSheet::trimmedLabel(const QString& label) {
    qsizetype from = 0;
    qsizetype to = label.size();
    while (from < to && isBlank(label[from])) ++from;
    while (to > from && isBlank(label[to - 1])) --to;
    return label.mid(from, to - from);
}

AddMarkerSheet::DayRange AddMarkerSheet::dayRange(std::optional<Instant> firstReply, QDate today) {
    QDate first = today;
    // std::min keeps the range from starting after today when the first reply is dated ahead of
    // the clock.
    if (firstReply) first = std::min(today, QDateTime::fromMSecsSinceEpoch(firstReply->micros / 1000).date());
    return {first, today.addYears(1)};
}

Marker AddMarkerSheet::makeMarker(QDate day, const QString& label) {
    // startOfDay is local midnight; its milliseconds times 1000 give the microseconds Instant
    // holds, and dateOf turns that into the marker's date.
    return Marker::make(dateOf(Instant{day.startOfDay().toMSecsSinceEpoch() * 1000}), trimmedLabel(label));
}

void AddMarkerSheet::add() {
    // Guards against an empty label whichever way add is reached.
    if (!canAdd(m_label->text())) return;
    Marker marker = makeMarker(m_date->date(), m_label->text());
    if (!isMarkerDate(marker.date)) return;  // the field offers no such day; one could not be stored
    m_insights.appendMarker(std::move(marker));
    m_dismiss();
}

}  // namespace plovik
