#pragma once
// Force-included in the browser build only, for what its toolchain lacks.

// One WebAssembly target: no per-CPU clones (the empty attribute list that remains is valid).
#define target_clones(...)

// Its C++ library reads integers with std::from_chars but not reals. Here: the same grammar (an optional '-', digits with an
// optional point and exponent, inf, infinity, nan), no leading blanks or '+', converted by
// strtod over exactly the matched characters.
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <string>

namespace std {

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    auto word = [&](const char* w) {
        const char* q = p;
        for (; *w; ++w, ++q)
            if (q >= last || (*q | 0x20) != *w) return (const char*)nullptr;
        return q;
    };
    const char* end = nullptr;
    if (const char* q = word("infinity")) end = q;
    else if (const char* q2 = word("inf")) end = q2;
    else if (const char* q3 = word("nan")) {
        end = q3;
        if (end < last && *end == '(') {
            const char* c = end + 1;
            while (c < last && (isalnum((unsigned char)*c) || *c == '_')) ++c;
            if (c < last && *c == ')') end = c + 1;
        }
    } else {
        const char* q = p;
        int digits = 0;
        while (q < last && *q >= '0' && *q <= '9') { ++q; ++digits; }
        if (q < last && *q == '.') {
            ++q;
            while (q < last && *q >= '0' && *q <= '9') { ++q; ++digits; }
        }
        if (digits == 0) return {first, errc::invalid_argument};
        if (q < last && (*q == 'e' || *q == 'E')) {
            const char* e = q + 1;
            if (e < last && (*e == '+' || *e == '-')) ++e;
            if (e < last && *e >= '0' && *e <= '9') {
                while (e < last && *e >= '0' && *e <= '9') ++e;
                q = e;
            }
        }
        end = q;
    }
    const string text(first, end);
    errno = 0;
    const double d = strtod(text.c_str(), nullptr);
    if (errno == ERANGE && (d == 0 || d > 1 || d < -1)) return {end, errc::result_out_of_range};
    value = d;
    return {end, errc()};
}

} // namespace std

namespace std {

// Shortest text that reads back exactly, fixed or scientific whichever is shorter (fixed on a tie).
inline to_chars_result to_chars(char* first, char* last, double value) {
    string out;
    if (value != value) out = signbit(value) ? "-nan" : "nan";
    else if (value == 1.0 / 0.0) out = "inf";
    else if (value == -1.0 / 0.0) out = "-inf";
    else if (value == 0) out = signbit(value) ? "-0" : "0";
    else {
        char buf[400];
        int p = 0;
        for (; p < 17; ++p) {
            snprintf(buf, sizeof buf, "%.*e", p, value);
            if (strtod(buf, nullptr) == value) break;
        }
        snprintf(buf, sizeof buf, "%.*e", p, value);
        string s = buf, sign;
        if (s[0] == '-') { sign = "-"; s.erase(0, 1); }
        const size_t e = s.find('e');
        const int exp = atoi(s.c_str() + e + 1);
        string digits = s.substr(0, 1) + (e > 2 ? s.substr(2, e - 2) : "");
        const int n = int(digits.size());
        string sci = digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") + "e" + (exp < 0 ? "-" : "+") +
                     (abs(exp) < 10 ? "0" : "") + to_string(abs(exp));
        string fixed;
        if (exp >= n - 1) {
            // A whole number prints all its exact digits, as the desktop library does.
            snprintf(buf, sizeof buf, "%.0f", fabs(value));
            fixed = buf;
        }
        else if (exp >= 0) fixed = digits.substr(0, size_t(exp + 1)) + "." + digits.substr(size_t(exp + 1));
        else fixed = "0." + string(size_t(-exp - 1), '0') + digits;
        out = sign + (sci.size() < fixed.size() ? sci : fixed);
    }
    if (out.size() > size_t(last - first)) return {last, errc::value_too_large};
    for (char c : out) *first++ = c;
    return {first, errc()};
}

} // namespace std
