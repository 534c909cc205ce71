// Fuzz target: arbitrary bytes as one of the game's save files. The first byte picks the file,
// the rest is its content; after the read every value must be in its range and a saved name no
// longer than the naming screen allows.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/fight_globals.h"
#include "core/flag.h"
#include "fuzz_game.h"
#include "gfx/font.h"

namespace {

bool whole_in(double v, double lo, double hi) { return v == std::floor(v) && v >= lo && v <= hi; }

size_t letters(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++n) bw::gfx::utf8_next(s, i);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bw_fuzz::start_game_once();
    if (size < 1) return 0;
    static const char* const files[] = {"dravik.sav", "draviknd.sav", "dravikqte.sav", "dravikndtg.sav",
                                        "./bramblewick_engine./flag/0/static", "./bramblewick_engine./flag/0/info"};
    const std::string path = files[data[0] % 6];
    if (!bw::write_file_atomic(path, std::string(reinterpret_cast<const char*>(data + 1), size - 1))) return 0;
    Dravik_LoadSaves();
    if (!whole_in(die, 0, kCounterMax) || !whole_in(f2, 0, kCounterMax) || !whole_in(nd, 0, 2) ||
        !whole_in(QTEindex, 0, 1) || !whole_in(nd0, 0, 1) || !whole_in(nd1, 0, 1) || !whole_in(nd2, 0, 1))
        std::abort();
    Flag_SetSaveSlot(0);
    Flag_Load(FLAG_TYPE_STATIC);
    Flag_Load(FLAG_TYPE_INFO);
    for (auto [type, slot] : {std::pair{FLAG_TYPE_STATIC, FLAG_STATIC_NAME}, std::pair{FLAG_TYPE_INFO, FLAG_INFO_NAME}}) {
        const bw::value v = Flag_Get(type, slot);
        if (v.is_string() && letters(v.str()) > size_t(kFlagNameMax)) std::abort();
    }
    bw::delete_file(path);
    bw::delete_file(path + ".damaged");
    return 0;
}
