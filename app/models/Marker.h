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

// The stored form: a compact JSON array of objects with "id" (the 36-character upper-case UUID), "date" (seconds
// since 2001-01-01 00:00:00 UTC), "label" and "automatic", in list order. Nothing when it cannot be written (a
// date whose seconds are not finite cannot occur, so in practice always a text).
std::optional<std::string> encodeMarkers(const std::vector<Marker>& markers);
// All or nothing: an element that is no object, lacks one of the four keys or holds one of the wrong type (an id
// that is no UUID, a date beyond the dates' range) gives nothing. Other keys are ignored.
std::optional<std::vector<Marker>> decodeMarkers(std::string_view json);

// Seconds since 2001-01-01 00:00:00 UTC, the reference of the stored dates, and back (nothing when the seconds
// are not finite or the date would lie beyond the dates' range).
double secondsSince2001(Date date);
std::optional<Date> dateFromSecondsSince2001(double seconds);

}  // namespace plovik
