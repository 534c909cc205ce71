// Fuzz target: arbitrary bytes as a localized string table and as typer markup, typed over a few
// frames with key taps and drawn. The first byte picks the keys.
// Every input must end without a crash, a sanitizer report or a hang (see README: Fuzzing).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "fuzz_game.h"
#include "presentation/face.h"
#include "presentation/glyph.h"
#include "presentation/lang.h"
#include "presentation/typer.h"
#include "runtime/api.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bw_fuzz::start_game_afresh();
    if (size < 1) return 0;
    const uint8_t keys = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The string-table parser first; its texts are markup too, so the longest one is typed as well.
    std::unordered_map<std::string, std::string> table;
    bw_lang::parse_strings(text, table);
    std::string longest;
    for (const auto& [k, v] : table)
        if (v.size() > longest.size()) longest = v;
    if (!longest.empty()) {
        text_typer* lt = bw::instance_create<text_typer>(0, 0, 0);
        lt->text = longest;
        lt->on_user(TEXT_TYPER_EVENT_TYPE_NOW);
        if (lt->alive()) bw::instance_destroy(lt);
    }
    text_typer* t = bw::instance_create<text_typer>(40, 40, 0);
    t->text = text;
    const int id = t->id;
    static const int codes[4] = {bw::vk::enter, 'X', bw::vk::left, bw::vk::right};
    for (int f = 0; f < 12; ++f) {
        std::vector<bw::InputEvent> ev;
        const int k = codes[(keys >> ((f % 4) * 2)) & 3];
        ev.push_back({(f & 1) ? bw::InputKind::KeyUp : bw::InputKind::KeyDown, k});
        bw::rt().run_frame(ev);
        if (f == 6)
            if (auto* tt = bw::as<text_typer>(bw::rt().find(id))) tt->on_user(TEXT_TYPER_EVENT_TYPE_NOW);
    }
    if (bw::Instance* i = bw::rt().find(id)) bw::instance_destroy(i);
    bw::instance_destroy_all(bw::type_id<text_single>());
    bw::instance_destroy_all(bw::type_id<face>());
    return 0;
}
