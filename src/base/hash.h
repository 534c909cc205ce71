#pragma once
// A quick 64-bit hash of a text (xor and multiply, a byte at a time): to tell whether a text is
// the one something was made from. Stored in files (a score's prep), so it never changes.
#include <cstdint>
#include <string_view>

namespace bw {

inline uint64_t text_hash(std::string_view text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

} // namespace bw
