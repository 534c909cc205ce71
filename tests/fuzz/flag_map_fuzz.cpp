// Fuzz target: arbitrary bytes as a flag map's raw form and as Base64. What parses must write
// back to a text that parses to the same map (numbers stay numbers, strings strings) and read as
// far as it goes gives that map too, and Base64
// that decodes must encode back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/base64.h"
#include "runtime/dsmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bw::ValueMap m;
    const bw::ValueMap prefix = bw::map_prefix_from_string(text);
    if (bw::map_from_string(text, m)) {
        // A text read whole is read the same as far as it goes.
        if (bw::map_to_string(prefix) != bw::map_to_string(m)) std::abort();
        const std::string again = bw::map_to_string(m);
        bw::ValueMap back;
        if (!bw::map_from_string(again, back) || bw::map_to_string(back) != again || back.size() != m.size())
            std::abort();
    }
    std::vector<uint8_t> bytes;
    if (bw::base64_decode(text, bytes) && bw::base64_encode(bytes) != text) std::abort();
    // Bytes of any kind encode to Base64 that decodes to them.
    std::vector<uint8_t> round;
    if (!bw::base64_decode(bw::base64_encode(data, size), round) ||
        round != std::vector<uint8_t>(data, data + size))
        std::abort();
    return 0;
}
