#pragma once

#include <QEasingCurve>

#include <chrono>

namespace plovik {

// A spring animation as the look describes its motion: a damped oscillator of unit mass pulled from 0 to 1, given
// by its response (the period of the undamped swing, in seconds) and its damping fraction (1 is critically damped:
// it settles without overshooting; below it the value overshoots a little and settles). Qt animations run for a
// fixed time, so the spring runs until it is within a thousandth of its target and then lands on it.
struct Spring {
    double response = 0.25;
    double dampingFraction = 0.85;  // in (0, 1]

    // The oscillator's value `seconds` after it started.
    double valueAt(double seconds) const;
    // When it is within a thousandth of 1 for good: the animation's duration.
    std::chrono::milliseconds duration() const;
    // The motion over [0, duration] as an easing curve: starts at 0, ends at 1, overshoots by what the damping
    // allows. Use it with duration() in any QVariantAnimation.
    QEasingCurve easingCurve() const;
};

namespace Springs {
inline constexpr Spring kSegmentSlide{0.25, 0.85};  // the segmented control's highlight
inline constexpr Spring kPillPress{0.15, 0.85};     // a pill button's press
inline constexpr Spring kThresholdCard{0.5, 0.85};  // the threshold card's number
inline constexpr Spring kWelcomeChange{0.5, 1};     // the welcome sheet's first look and progress ring
inline constexpr Spring kStepBadge{0.5, 0.85};      // a welcome step's badge when the step is done or undone
}  // namespace Springs

}  // namespace plovik
