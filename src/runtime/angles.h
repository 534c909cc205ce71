#pragma once
// Angles as the game measures them: degrees, counterclockwise, with y growing downward.
#include <cmath>
#include <numbers>

namespace bw {

inline constexpr double kPi = std::numbers::pi;

inline double deg_to_rad(double deg) { return deg * kPi / 180.0; }
inline double rad_to_deg(double rad) { return rad * 180.0 / kPi; }

// Direction from (x1, y1) to (x2, y2), in [0, 360).
inline double point_direction(double x1, double y1, double x2, double y2) {
    double d = rad_to_deg(std::atan2(-(y2 - y1), x2 - x1));
    if (d < 0) d += 360.0;
    return d;
}

inline double point_distance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

}  // namespace bw
