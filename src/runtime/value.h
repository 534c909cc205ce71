#pragma once
// A script value: a number (double) or a string. Flags, macros, console tokens and
// script arguments all travel as values.
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace bw {

class value {
public:
    value() : v_(0.0) {}
    value(double d) : v_(d) {}
    value(int i) : v_(double(i)) {}
    value(long i) : v_(double(i)) {}
    value(long long i) : v_(double(i)) {}
    value(unsigned i) : v_(double(i)) {}
    value(bool b) : v_(b ? 1.0 : 0.0) {}
    value(std::string s) : v_(std::move(s)) {}
    value(std::string_view s) : v_(std::string(s)) {}
    value(const char* s) : v_(std::string(s)) {}

    bool is_number() const { return std::holds_alternative<double>(v_); }
    bool is_string() const { return std::holds_alternative<std::string>(v_); }

    // A number as a number; a string reads 0 (callers that want parsing use to_number()).
    double num() const { return is_number() ? std::get<double>(v_) : 0.0; }
    // A string as a string; a number reads "".
    const std::string& str() const;
    // Either kind as display text: numbers print like the runtime prints reals.
    std::string to_string() const;
    // A number as is; a string parsed as a decimal number when it is one, else 0.
    double to_number() const;
    bool truthy() const { return is_number() ? num() > 0.5 : !str().empty(); }

    bool operator==(const value& o) const { return v_ == o.v_; }
    bool operator!=(const value& o) const { return !(*this == o); }

private:
    std::variant<double, std::string> v_;
};

// `d` as an int when it is a whole number an int can hold; false, `out` untouched, otherwise
// (NaN, infinities, fractions, 1e300, 2^32 + 1). The check is made on the double, so no value
// read from a file reaches an out-of-range conversion.
bool whole_int(double d, int& out);

// How the runtime prints a real: integers without a fraction, others with up to two decimals.
std::string format_number(double d);

} // namespace bw
