#include "app/boot.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "audio/synth.h"
#include "gfx/sprite_text.h"
#include "presentation/console.h"
#include "runtime/assets.h"
#include "runtime/files.h"
#include "runtime/named.h"
#include "runtime/runtime.h"

namespace {

constexpr const char* kFirstSound = "snd_logo";

void report(const std::string& text) {
    std::fprintf(stderr, "bramblewick: %s\n", text.c_str());
    Console_OutputLine(text);
}

// A broken sprite file still shows something: a magenta and black checker.
bw::gfx::Sprite placeholder(const std::string& name) {
    bw::gfx::Sprite s;
    s.name = name;
    s.width = s.height = 16;
    bw::gfx::Image f(16, 16);
    // Cells are 4 pixels wide: (0,0) sums to 0 and is magenta, (4,0) sums to 1 and is black. Both
    // colours are opaque, so the box computed from alpha covers the whole sprite.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) f.at(x, y) = ((x / 4 + y / 4) % 2) ? 0xFF000000u : 0xFFFF00FFu;
    s.frames.push_back(std::move(f));
    s.compute_bbox_from_alpha();
    return s;
}

void load_sprites(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
    // Numbered sprites first, so automatic numbers never take theirs.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        bool na = bw::Assets::sprite_number(a.stem().string()) >= 0, nb = bw::Assets::sprite_number(b.stem().string()) >= 0;
        return na != nb ? na : a < b;
    });
    for (const auto& f : files) {
        bw::gfx::Sprite s;
        std::string err;
        const bool ok = bw::gfx::load_sprite_text(f.string(), s, &err);
        if (!err.empty()) report(err);
        if (!ok) s = placeholder(f.stem().string());
        bw::Assets::get().add_sprite(std::move(s));
    }
}

// Shapes that are only shapes.
void add_generated_sprites() {
    bw::Assets::get().add_sprite(bw::gfx::pixel_sprite("spr_pixel"));
}

}  // namespace

bool bramblewick_boot(bw::Runtime& rt, std::string& error) {
    const std::filesystem::path game = bw::game_dir();
    // The sounds first: their workers render while the sprites load.
    for (const std::string& w : bw::audio::load_bank(game / "assets" / "audio", rt.mixer(), {kFirstSound}))
        report(w);
    load_sprites(game / "assets" / "sprites");
    add_generated_sprites();
    // The title plays it in its first frame, which should cost no more than any other.
    rt.mixer().sound(kFirstSound);
    // A name the code refers to that nothing answers to is a broken build or install: say which.
    std::vector<std::string> missing = bw::unresolved_names();
    for (std::string& m : rt.unknown_placements()) missing.push_back(std::move(m));
    if (!missing.empty()) {
        error = "missing from the game's data or types:";
        for (const std::string& m : missing) error += " " + m;
        return false;
    }
    return true;
}
