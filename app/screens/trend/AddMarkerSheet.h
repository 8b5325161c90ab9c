#pragma once

#include "app/models/Marker.h"
#include "app/widgets/Backdrop.h"
#include "core/common/Instant.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QDateEdit;
class QLineEdit;

namespace plovik {

class Clock;
class GlassPillButton;
class InsightsModel;

// The sheet in which the user puts a labelled marker on a day of the trend: a label, a day (today when it opens)
// and Cancel and Add. Add appends the marker to the model's markers, which saves them, and closes the sheet;
// neither button answers a key.
class AddMarkerSheet final : public Backdrop {
    Q_OBJECT

public:
    static constexpr int kWidth = 420;

    // `dismiss` takes the sheet down; both buttons call it.
    AddMarkerSheet(InsightsModel& insights, const Clock& clock, std::function<void()> dismiss,
                   QWidget* parent = nullptr);

    // The label without the spaces and tabs around it (line breaks stay).
    static QString trimmedLabel(const QString& label);
    static bool canAdd(const QString& label) { return !trimmedLabel(label).isEmpty(); }
    // A user marker with a new id at the start of `day` in the local time zone.
    static Marker makeMarker(QDate day, const QString& label);
    // The days the date field offers: from the local day of the first reply (today without replies, or when the
    // logs are ahead of the clock) to a year after today. A marker before the logs marks nothing the trend shows,
    // and one far ahead would stretch its time axis.
    struct DayRange {
        QDate first;
        QDate last;
    };
    static DayRange dayRange(std::optional<Instant> firstReply, QDate today);

    QLineEdit* labelField() const { return m_label; }
    QDateEdit* dateField() const { return m_date; }
    GlassPillButton* addButton() const { return m_add; }
    GlassPillButton* cancelButton() const { return m_cancel; }

private:
    void add();

    InsightsModel& m_insights;
    std::function<void()> m_dismiss;
    QLineEdit* m_label;
    QDateEdit* m_date;
    GlassPillButton* m_cancel;
    GlassPillButton* m_add;
};

}  // namespace plovik
