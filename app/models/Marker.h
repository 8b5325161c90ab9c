#pragma once

#include "app/models/Period.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {

// A labelled moment on the trend charts: one the user placed, or one the model derives itself (automatic), such
// as the day the nudges were installed. Automatic markers are never stored.
struct Marker {
    QUuid id;  // identity within a list
    Date date;
    QString label;
    bool automatic = false;

    // A marker with a new random id.
    static Marker make(Date date, QString label, bool automatic = false);

    bool operator==(const Marker&) const = default;
};

// The dates a marker may carry: from 1970-01-01 up to (not including) 2100-01-01 UTC. A date outside them is a
// fault (a hand edit, a clock far off, a date typed into an older version), never a day the user's logs can show.
bool isMarkerDate(Date date);

// The stored form: a compact JSON array of objects with "id" (the 36-character upper-case UUID), "date" (seconds
// since 2001-01-01 00:00:00 UTC), "label" and "automatic", in list order. Nothing when it cannot be written (a
// date whose seconds are not finite cannot occur, so in practice always a text).
std::optional<std::string> encodeMarkers(const std::vector<Marker>& markers);

// The stored list as read: every marker that reads well, in the stored order, and how many elements were left out.
// An element is left out when it is no object, lacks one of the four keys or holds one of the wrong type, when its
// id is no UUID or one an earlier marker already has, or when its date is no marker date. Other keys are ignored.
struct MarkersRead {
    std::vector<Marker> markers;
    size_t leftOut = 0;
};
// Nothing when the text is not a JSON array.
std::optional<MarkersRead> readMarkers(std::string_view json);
// All or nothing: only a list none of whose elements is left out.
std::optional<std::vector<Marker>> decodeMarkers(std::string_view json);

// A label as one line to show on a chip or a chart: without bidirectional controls, every other control character
// (line breaks and tabs among them) a space, and cut to `maxCharacters` user-perceived characters, an ellipsis
// ending it, when it is longer.
QString shownMarkerLabel(const QString& label, size_t maxCharacters);

// What a chart draws for its markers: a dashed rule at x (seconds since 1970) with a label.
struct MarkerRule {
    double x = 0;
    QString label;
    bool operator==(const MarkerRule&) const = default;
};
// Up to this many rules stand for single markers; more markers are drawn as this many groups at most.
inline constexpr size_t kMaxMarkerRules = 12;
// The longest label a rule shows, in user-perceived characters.
inline constexpr size_t kRuleLabelCharacters = 32;
// How far past its last period a chart's time axis reaches for a marker: a year. Later markers are not drawn (the
// user's still have their chips), so that a marker years ahead cannot squeeze the bars into the axis's first pixels.
inline constexpr double kMarkerReachSeconds = 366 * 86'400.0;
// The rules for the markers dated within [from, to] (seconds since 1970), in the order given for few markers: one
// per marker, with its shown label, while there are at most kMaxMarkerRules of them. Beyond that the range is cut
// into kMaxMarkerRules equal spans, and each span holding markers gets one rule at its earliest marker, with that
// marker's label when it is alone and "N markers" otherwise, so that thousands of markers cost a chart a dozen
// rules. A range that is empty or reversed gives none.
std::vector<MarkerRule> markerRules(const std::vector<Marker>& markers, double from, double to);
// As above, the automatic marker (when given) with a rule of its own beside them, and the rules by x: so that a
// chart reads the user's list where it is rather than copy it with the automatic one and sort the copy.
std::vector<MarkerRule> markerRules(const std::vector<Marker>& markers, const std::optional<Marker>& automatic,
                                    double from, double to);

// Seconds since 2001-01-01 00:00:00 UTC, the reference of the stored dates, and back (nothing when the seconds
// are not finite or the date would lie beyond the dates' range).
double secondsSince2001(Date date);
std::optional<Date> dateFromSecondsSince2001(double seconds);

}  // namespace plovik
