#include "app/widgets/Spring.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plovik {
namespace {

constexpr double kSettled = 1e-3;  // of the distance travelled: well under a pixel for any slide on screen
// Cubic pieces of the easing curve. Qt 6.4 keeps room for ten pieces of a spline and writes past it for more, so
// ten it is; spaced closer where the spring moves fast, they follow it to within 1e-3.
constexpr int kSegments = 10;

double joint(int i) {
    return std::pow(static_cast<double>(i) / kSegments, 1.5);
}

struct Motion {
    double decay;      // zeta * omega0
    double frequency;  // the damped angular frequency
};

double omega0Of(const Spring& spring) {
    return 2 * std::numbers::pi / spring.response;
}

// Critically damped: the fastest approach that never overshoots, with its own closed form.
bool critical(const Spring& spring) {
    return spring.dampingFraction >= 1;
}

Motion motionOf(const Spring& spring) {
    const double omega0 = omega0Of(spring);
    const double zeta = std::clamp(spring.dampingFraction, 1e-3, 1 - 1e-6);
    return {zeta * omega0, omega0 * std::sqrt(1 - zeta * zeta)};
}

// The oscillator's velocity, in units per second.
double velocityAt(const Spring& spring, double t) {
    if (critical(spring)) {
        const double omega0 = omega0Of(spring);
        return omega0 * omega0 * t * std::exp(-omega0 * t);
    }
    const Motion m = motionOf(spring);
    const double omega0Squared = m.decay * m.decay + m.frequency * m.frequency;
    return std::exp(-m.decay * t) * (omega0Squared / m.frequency) * std::sin(m.frequency * t);
}

}  // namespace

double Spring::valueAt(double seconds) const {
    if (seconds <= 0) return 0;
    if (critical(*this)) {
        const double wt = omega0Of(*this) * seconds;
        return 1 - (1 + wt) * std::exp(-wt);
    }
    const Motion m = motionOf(*this);
    return 1 - std::exp(-m.decay * seconds) *
                   (std::cos(m.frequency * seconds) + (m.decay / m.frequency) * std::sin(m.frequency * seconds));
}

std::chrono::milliseconds Spring::duration() const {
    if (critical(*this)) {
        // 1 - value = (1 + wt) exp(-wt) falls for every t > 0: step w t up until it is within the bound.
        double wt = 0;
        while ((1 + wt) * std::exp(-wt) > kSettled) wt += 1e-3;
        return std::chrono::milliseconds(static_cast<long>(std::ceil(wt / omega0Of(*this) * 1000)));
    }
    // |value - 1| <= exp(-decay t) / sqrt(1 - zeta^2) = exp(-decay t) * omega0 / frequency.
    const Motion m = motionOf(*this);
    const double omega0 = std::hypot(m.decay, m.frequency);
    const double seconds = std::log(omega0 / (m.frequency * kSettled)) / m.decay;
    return std::chrono::milliseconds(static_cast<long>(std::ceil(seconds * 1000)));
}

QEasingCurve Spring::easingCurve() const {
    // Piecewise cubic Hermite through the oscillator's values and slopes. Each piece's control points lie at a third
    // of its span, so time runs linearly along it and the curve is exact at every joint.
    const double total = static_cast<double>(duration().count()) / 1000;
    QEasingCurve curve(QEasingCurve::BezierSpline);
    double x0 = 0;
    double y0 = 0;
    double slope0 = 0;  // dy/dx, x being the fraction of the duration
    for (int i = 1; i <= kSegments; ++i) {
        const double x1 = joint(i);
        const bool last = i == kSegments;
        const double y1 = last ? 1.0 : valueAt(x1 * total);
        const double slope1 = last ? 0.0 : velocityAt(*this, x1 * total) * total;
        const double third = (x1 - x0) / 3;
        curve.addCubicBezierSegment(QPointF(x0 + third, y0 + slope0 * third), QPointF(x1 - third, y1 - slope1 * third),
                                    QPointF(x1, y1));
        x0 = x1;
        y0 = y1;
        slope0 = slope1;
    }
    return curve;
}

}  // namespace plovik
