#pragma once
// Relative luminance of sRGB colours (0 black .. 1 white), as flash limits measure it.
#include <array>
#include <cmath>
#include <cstdint>

namespace bw::gfx {

// One channel byte in linear light.
inline double srgb_to_linear(int byte) {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[size_t(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table[size_t(byte & 0xFF)];
}

// A 24-bit colour, red in the low byte.
inline double relative_luminance(uint32_t bgr) {
    return 0.2126 * srgb_to_linear(int(bgr & 0xFF)) + 0.7152 * srgb_to_linear(int((bgr >> 8) & 0xFF)) +
           0.0722 * srgb_to_linear(int((bgr >> 16) & 0xFF));
}

// The largest alpha at which `bgr` laid over black stays at or below `limit` in relative luminance.
inline double alpha_for_luminance(uint32_t bgr, double limit) {
    auto lum = [bgr](double a) {
        uint32_t c = 0;
        for (int sh = 0; sh < 24; sh += 8) c |= uint32_t(std::lround(((bgr >> sh) & 0xFF) * a)) << sh;
        return relative_luminance(c);
    };
    if (lum(1) <= limit) return 1;
    double lo = 0, hi = 1;
    for (int i = 0; i < 24; ++i) {
        const double mid = (lo + hi) / 2;
        (lum(mid) <= limit ? lo : hi) = mid;
    }
    return lo;
}

}  // namespace bw::gfx
