/*
 * Writes a ValueMap as one line of text and reads it back. The parser is a cursor over the text
 * whose take and scalar skip leading blanks before they look. Both readers gather entries in a map
 * of their own: map_from_string hands it over only once the whole text has passed, while
 * map_prefix_from_string returns what it had before the fault. The order in value_key_less decides
 * both how entries are written and which keys count as repeated.
 */
#include "runtime/dsmap.h"

#include <cmath>

#include "runtime/files.h"

namespace bw {

bool value_key_less::operator()(const value& a, const value& b) const {
    if (a.is_number() != b.is_number()) return a.is_number();
    if (a.is_string()) return a.str() < b.str();
    double x = a.num(), y = b.num();
    // NaN sorts after every number and equal to itself, keeping the order strict-weak.
    if (std::isnan(x) || std::isnan(y)) return !std::isnan(x) && std::isnan(y);
    return x < y;
}

namespace {

const char kHex[] = "0123456789ABCDEF";

void put_value(std::string& s, const value& v) {
    if (v.is_number()) {
        s += real_to_text(v.num());
        return;
    }
    s += '"';
    // Unsigned, because where char is signed the bytes from 0x80 up would be negative, pass the
    // test for control bytes and be escaped.
    for (unsigned char c : v.str()) {
        switch (c) {
        case '\\': s += "\\\\"; break;
        case '"': s += "\\\""; break;
        case '\n': s += "\\n"; break;
        case '\r': s += "\\r"; break;
        case '\t': s += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                s += "\\x";
                s += kHex[c >> 4];
                s += kHex[c & 15];
            } else {
                s += char(c);
            }
        }
    }
    s += '"';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct parser {
    std::string_view t;
    size_t i = 0;

    void skip_space() {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) ++i;
    }
    bool take(char c) {
        skip_space();
        if (i < t.size() && t[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    bool scalar(value& out) {
        skip_space();
        if (i >= t.size()) return false;
        if (t[i] == '"') return quoted(out);
        size_t start = i;
        // An unquoted token runs to the next separator or blank: from "1:25}" the first call takes
        // "1" and, once the colon is taken, the next takes "25".
        while (i < t.size() && t[i] != ',' && t[i] != ':' && t[i] != '}' && t[i] != ' ' && t[i] != '\t' &&
               t[i] != '\r' && t[i] != '\n')
            ++i;
        std::string_view tok = t.substr(start, i - start);
        // The writer never puts a sign '+' before a number; text_to_real would take one.
        double d = 0;
        if (tok.empty() || tok.front() == '+' || !text_to_real(tok, d)) return false;
        out = value(d);
        return true;
    }
    bool quoted(value& out) {
        ++i;  // opening quote
        std::string s;
        while (i < t.size()) {
            unsigned char c = (unsigned char)t[i++];
            if (c == '"') {
                out = value(std::move(s));
                return true;
            }
            if (c < 0x20 || c == 0x7F) return false;
            if (c != '\\') {
                s += char(c);
                continue;
            }
            if (i >= t.size()) return false;
            char e = t[i++];
            switch (e) {
            case '\\': s += '\\'; break;
            case '"': s += '"'; break;
            case 'n': s += '\n'; break;
            case 'r': s += '\r'; break;
            case 't': s += '\t'; break;
            case 'x': {
                // The cursor is already past the x, so both digits must still lie inside the text
                // before they are read.
                if (i + 2 > t.size()) return false;
                int hi = hex_digit(t[i]), lo = hex_digit(t[i + 1]);
                if (hi < 0 || lo < 0) return false;
                // For \x4A the digits are 4 and 10, giving 4 * 16 + 10 = 74, the letter J.
                s += char(hi * 16 + lo);
                i += 2;
                break;
            }
            default: return false;
            }
        }
        return false;  // no closing quote
    }
};

} // namespace

std::string map_to_string(const ValueMap& m) {
    std::string s = "{";
    bool first = true;
    for (const auto& [k, v] : m) {
        if (!first) s += ',';
        first = false;
        put_value(s, k);
        s += ':';
        put_value(s, v);
    }
    s += '}';
    return s;
}

bool map_from_string(std::string_view text, ValueMap& out) {
    parser p{text};
    ValueMap m;
    if (!p.take('{')) return false;
    if (!p.take('}')) {
        do {
            value k, v;
            // A comma must be followed by another entry: in "{1:2,}" scalar meets the brace, finds
            // an empty token and the whole text is refused.
            if (!p.scalar(k) || !p.take(':') || !p.scalar(v)) return false;
            // emplace doesn't replace an existing key, so its false result is what reveals a
            // repeated one.
            if (!m.emplace(std::move(k), std::move(v)).second) return false;
        } while (p.take(','));
        if (!p.take('}')) return false;
    }
    p.skip_space();
    if (p.i != text.size()) return false;
    out = std::move(m);
    return true;
}

ValueMap map_prefix_from_string(std::string_view text) {
    parser p{text};
    ValueMap m;
    if (!p.take('{')) return m;
    for (;;) {
        value k, v;
        if (!p.scalar(k) || !p.take(':') || !p.scalar(v)) break;
        // Whole only with the separator after it: "{1:2" may be "{1:25" cut short.
        const bool more = p.take(',');
        // In "{1:2,3:4" the first entry is kept and the second dropped, as neither separator
        // follows the 4.
        if (!more && !p.take('}')) break;
        // A repeated key ends the reading with its first value kept: "{1:2,1:3}" gives only 1:2.
        // The closing brace ends it too, so text after it isn't looked at.
        if (!m.emplace(std::move(k), std::move(v)).second || !more) break;
    }
    return m;
}

} // namespace bw
