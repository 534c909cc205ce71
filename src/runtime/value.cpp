/*
 * Conversions between a value's two kinds, which fall back to a default instead of reporting an
 * error.
 */
#include "runtime/value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bw {

const std::string& value::str() const {
    // Static, so the returned reference stays valid when the value holds a number.
    static const std::string empty;
    return is_string() ? std::get<std::string>(v_) : empty;
}

std::string format_number(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    char buf[64];
    if (d == std::floor(d) && std::fabs(d) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", d);
        if (std::string(buf) == "-0") return "0";
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%.2f", d);
    std::string s = buf;
    // -0.001 rounds to "-0.00", so the sign is dropped here.
    if (s == "-0.00") return "0";
    return s;
}

bool whole_int(double d, int& out) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused before the
    // cast.
    if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != std::floor(d)) return false;
    out = int(d);
    return true;
}

std::string value::to_string() const { return is_string() ? str() : format_number(num()); }

double value::to_number() const {
    if (is_number()) return num();
    const std::string& s = str();
    if (s.empty()) return 0;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // The whole string must parse: "12" gives 12, "12px" gives 0.
    return (end && *end == 0) ? d : 0;
}

} // namespace bw
