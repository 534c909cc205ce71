#pragma once
// Standard Base64 (alphabet A-Z a-z 0-9 + /, '=' padding to a multiple of four).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

std::string base64_encode(const uint8_t* data, size_t n);
inline std::string base64_encode(const std::vector<uint8_t>& bytes) { return base64_encode(bytes.data(), bytes.size()); }
inline std::string base64_encode(std::string_view bytes) {
    return base64_encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Strict: a length that isn't a multiple of four, a character outside the alphabet, padding
// anywhere but the end, or unused low bits that aren't zero all answer false and leave `out`
// untouched. The empty text decodes to no bytes.
bool base64_decode(std::string_view text, std::vector<uint8_t>& out);

} // namespace bw
