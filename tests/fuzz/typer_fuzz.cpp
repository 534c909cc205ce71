// Fuzz target: arbitrary bytes as a localized string table and as typer markup, typed over a few
// frames with key taps and drawn.
// Every input must end without a crash, a sanitizer report or a hang.
//
// libFuzzer (Debian package clang, which brings its fuzzer runtime); join the continued lines:
//   cmake -S /work/main -B /work/main/build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
//     -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" -DBUILD_TESTING=OFF
//   cmake --build /work/main/build-fuzz --target bw_game bw_runtime bw_data
//   cd /work/main && clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Isrc tests/fuzz/typer_fuzz.cpp
//     -Wl,--whole-archive build-fuzz/libbw_game.a -Wl,--no-whole-archive build-fuzz/libbw_runtime.a
//     build-fuzz/libbw_gfx.a build-fuzz/libbw_audio.a -lfreetype -lpng -o build-fuzz/typer_fuzz
//   cd /work/main/build-fuzz && ./typer_fuzz -max_total_time=600 -timeout=5 -max_len=512
// Standalone (any compiler, no libFuzzer): add -DBW_FUZZ_STANDALONE and drop fuzzer from -fsanitize;
//   ./typer_fuzz [seconds] [seed] feeds random markup-shaped byte strings.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "presentation/face.h"
#include "presentation/glyph.h"
#include "presentation/lang.h"
#include "presentation/typer.h"
#include "runtime/api.h"

namespace {

bool g_started = false;

void start_once() {
    if (g_started) return;
    g_started = true;
    bw::reset_runtime();
    bw::rt().start();
    bw::rt().run_frame({});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start_once();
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

#ifdef BW_FUZZ_STANDALONE
int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    std::mt19937 rng(argc > 2 ? unsigned(std::atoi(argv[2])) : 1u);
    // Pieces that reach deep into the command set, mixed with raw bytes.
    const char* parts[] = {"{", "}", "`", "\\", "&", " ", "\xE3\x80\x80", "{instant true}", "{pause}", "{sleep 3}",
                           "{insert `", "{if 1 `==` 1 `", "{define `A` `", "{insert A}", "{choice 0}", "{choice}",
                           "{face 1}", "{face -1}", "{sprite 0}", "{script `Dialog_Add` `x`}", "{end}", "{clear}",
                           "{color_text 1 2 3 4}", "{outline 1}{scale 3}", "{effect 0}", "{font 3}", "{speed 1}",
                           "\xE4\xB8\xAD", "\xFF", "a", "{voice 2}", "{undefine `A`}", "{scale -1e308}"};
    const auto t0 = std::chrono::steady_clock::now();
    long n = 0;
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < seconds) {
        std::string s(1, char(rng()));
        const int len = int(rng() % 40);
        for (int i = 0; i < len; ++i) {
            if (rng() % 3 == 0) s += char(rng());
            else s += parts[rng() % (sizeof parts / sizeof *parts)];
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
        ++n;
    }
    std::printf("%ld inputs, no failure\n", n);
    return 0;
}
#endif
