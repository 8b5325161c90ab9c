#pragma once

#include <QString>

namespace plovik {

// A desktop notification. A new one with the identifier of one shown earlier replaces it instead of piling up.
struct Notification {
    QString identifier;
    QString title;
    QString body;  // plain text
    bool operator==(const Notification&) const = default;
};

// Posts notifications when the desktop allows it. Posting never waits and never fails aloud: without a
// notification service nothing is shown and nothing is said.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void post(const Notification& notification) = 0;
};

}  // namespace plovik
