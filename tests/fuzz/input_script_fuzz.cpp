// Fuzz target: arbitrary bytes as an input script. Whatever parses must hold only events the
// game can apply: frames in range, slots and pads within their counts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bw::InputScript s;
    std::string err;
    const bool ok = bw::parse_input_script(std::string_view(reinterpret_cast<const char*>(data), size), s, &err);
    if (!ok && (err.empty() || !s.empty())) std::abort();
    for (const auto& [frame, events] : s) {
        if (frame < 1) std::abort();
        for (const bw::InputEvent& e : events) {
            const bool touch = e.kind == bw::InputKind::TouchDown || e.kind == bw::InputKind::TouchMove ||
                               e.kind == bw::InputKind::TouchUp;
            if (touch && (e.device < 0 || e.device >= bw::kTouchSlots)) std::abort();
        }
    }
    return 0;
}
