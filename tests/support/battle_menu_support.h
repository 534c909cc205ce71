#pragma once
// A battle room entered from a test encounter, with helpers to read the board's text lines and
// to press keys through the real input map.
#include <string>
#include <utility>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_enemy.h"
#include "core/encounter.h"
#include "core/flag.h"
#include "support/support.h"
#include "presentation/typer.h"
#include "runtime/api.h"

namespace bwtest {

// Every enemy hook that ran, as (slot, hook), in order.
inline std::vector<std::pair<int, int>>& hook_log() {
    static std::vector<std::pair<int, int>> log;
    return log;
}

class BattleTest : public GameTest {
protected:
    static constexpr double kEncounter = 77;
    explicit BattleTest(const std::string& tag) : GameTest(tag) {}

    void enter(double e0, double e1, double e2, bool flee = true) {
        Encounter_Set(kEncounter, e0, e1, e2, "* Test menu.", -1, flee ? 1 : 0);
        Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_ENCOUNTER, kEncounter);
        bw::rt().room_goto(bw::rt().room_find("room_battle"));
        frame();
        b = Battle_Instance();
        ASSERT_NE(b, nullptr);
        hook_log().clear();
    }
    // The text given to a board line, without the typer's prefix; "" when the line is empty.
    std::string line(int n) const {
        auto* t = bw::as<text_typer>(bw::rt().find(b->_dialog[size_t(n)]));
        if (!t) return "";
        const std::string& s = t->text;
        const std::string cut = "{instant true}";
        const size_t p = s.find(cut);
        if (p != std::string::npos) return s.substr(p + cut.size());
        const size_t d = s.find("{depth -700}");
        return d == std::string::npos ? s : s.substr(d + 12);
    }
    void key(int k) { press(k); }
    int hooks(int hook) const {
        int n = 0;
        for (auto& [s, h] : hook_log()) n += h == hook;
        return n;
    }
    battle* b = nullptr;
};

}  // namespace bwtest
