/*
 * Converts bytes to padded Base64 text and back. Both directions work on groups of three bytes and
 * four characters, joined in one 24-bit number. The decoder is strict: it refuses whitespace,
 * missing padding and stray bits, so each byte string has exactly one accepted text.
 */
#include "runtime/base64.h"

namespace bw {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::string base64_encode(const uint8_t* data, size_t n) {
    std::string s;
    s.reserve((n + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        // The bytes 77, 97, 110 ("Man") split into 19, 22, 5 and 46, which gives "TWFu".
        uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        s += kAlphabet[v >> 18];
        s += kAlphabet[(v >> 12) & 63];
        s += kAlphabet[(v >> 6) & 63];
        s += kAlphabet[v & 63];
    }
    if (n - i == 1) {
        uint32_t v = uint32_t(data[i]) << 16;
        s += kAlphabet[v >> 18];
        s += kAlphabet[(v >> 12) & 63];
        s += "==";
    } else if (n - i == 2) {
        uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8;
        s += kAlphabet[v >> 18];
        s += kAlphabet[(v >> 12) & 63];
        s += kAlphabet[(v >> 6) & 63];
        s += '=';
    }
    return s;
}

bool base64_decode(std::string_view text, std::vector<uint8_t>& out) {
    if (text.size() % 4 != 0) return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int pad = 0;
        // Padding counts only in the last group; elsewhere '=' fails in sextet().
        if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
        int q[4];
        for (int k = 0; k < 4 - pad; ++k)
            if ((q[k] = sextet(text[i + k])) < 0) return false;
        // Bits that belong to no byte must be zero: "QQ==" decodes to one byte, while "QR==" is
        // refused.
        if (pad == 2 && (q[1] & 15) != 0) return false;
        if (pad == 1 && (q[2] & 3) != 0) return false;
        for (int k = 4 - pad; k < 4; ++k) q[k] = 0;
        uint32_t v = uint32_t(q[0]) << 18 | uint32_t(q[1]) << 12 | uint32_t(q[2]) << 6 | uint32_t(q[3]);
        bytes.push_back(uint8_t(v >> 16));
        if (pad < 2) bytes.push_back(uint8_t(v >> 8));
        if (pad < 1) bytes.push_back(uint8_t(v));
    }
    // Assigned only on success, so a failed call leaves `out` as it was.
    out = std::move(bytes);
    return true;
}

} // namespace bw
