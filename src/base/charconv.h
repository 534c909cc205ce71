#pragma once
// Reals to and from text, exactly as std::from_chars and std::to_chars do; the browser's C++
// library has only their integer forms, so it gets the same grammar and output written here.
#include <charconv>
#include <system_error>

#ifdef __EMSCRIPTEN__
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#endif

namespace bw {

#ifndef __EMSCRIPTEN__
inline std::from_chars_result from_chars_real(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}
inline std::to_chars_result to_chars_real(char* first, char* last, double value) {
    return std::to_chars(first, last, value);
}
#else
// An optional '-', digits with an optional point and exponent, inf, infinity or nan; no leading
// blanks or '+'; converted by strtod over exactly the matched characters.
inline std::from_chars_result from_chars_real(const char* first, const char* last, double& value) {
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
            while (c < last && (std::isalnum((unsigned char)*c) || *c == '_')) ++c;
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
        if (digits == 0) return {first, std::errc::invalid_argument};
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
    const std::string text(first, end);
    errno = 0;
    const double d = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE && (d == 0 || d > 1 || d < -1)) return {end, std::errc::result_out_of_range};
    value = d;
    return {end, std::errc()};
}

// Shortest text that reads back exactly, fixed or scientific whichever is shorter (fixed on a tie).
inline std::to_chars_result to_chars_real(char* first, char* last, double value) {
    std::string out;
    if (value != value) out = std::signbit(value) ? "-nan" : "nan";
    else if (value == 1.0 / 0.0) out = "inf";
    else if (value == -1.0 / 0.0) out = "-inf";
    else if (value == 0) out = std::signbit(value) ? "-0" : "0";
    else {
        char buf[400];
        int p = 0;
        for (; p < 17; ++p) {
            std::snprintf(buf, sizeof buf, "%.*e", p, value);
            if (std::strtod(buf, nullptr) == value) break;
        }
        std::snprintf(buf, sizeof buf, "%.*e", p, value);
        std::string s = buf, sign;
        if (s[0] == '-') { sign = "-"; s.erase(0, 1); }
        const size_t e = s.find('e');
        const int exp = std::atoi(s.c_str() + e + 1);
        std::string digits = s.substr(0, 1) + (e > 2 ? s.substr(2, e - 2) : "");
        const int n = int(digits.size());
        std::string sci = digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") + "e" + (exp < 0 ? "-" : "+") +
                     (abs(exp) < 10 ? "0" : "") + std::to_string(std::abs(exp));
        std::string fixed;
        if (exp >= n - 1) {
            // A whole number prints all its exact digits, as the desktop library does.
            std::snprintf(buf, sizeof buf, "%.0f", std::fabs(value));
            fixed = buf;
        }
        else if (exp >= 0) fixed = digits.substr(0, size_t(exp + 1)) + "." + digits.substr(size_t(exp + 1));
        else fixed = "0." + std::string(size_t(-exp - 1), '0') + digits;
        out = sign + (sci.size() < fixed.size() ? sci : fixed);
    }
    if (out.size() > size_t(last - first)) return {last, std::errc::value_too_large};
    for (char c : out) *first++ = c;
    return {first, std::errc()};
}

#endif

}  // namespace bw
