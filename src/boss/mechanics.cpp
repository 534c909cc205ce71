#include "boss/mechanics.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_soul.h"
#include "core/fight_globals.h"
#include "core/player.h"
#include "core/replay_run.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "presentation/console.h"
#include "presentation/lang.h"
#include "presentation/pixel_font.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/files.h"
#include "runtime/named.h"
#include "base/threads.h"

// Sprites known here by name, checked at start-up.
namespace {
const bw::SpriteName kSprDravik("spr_dravik");
}  // namespace

BW_REGISTER(battle_pdd, bw::Instance) {}
BW_REGISTER(battle_kr, bw::Instance) {}
BW_REGISTER(battle_dravik, bw::Instance) {
    f.add("dravik2", &battle_dravik::dravik2).add("lqsj", &battle_dravik::lqsj);
    f.add("tmd", &battle_dravik::tmd).add("jd", &battle_dravik::jd);
}
BW_REGISTER(object134, bw::Instance) { f.add("_hue", &object134::_hue); }

namespace {

constexpr int kKeyToggle = 'B', kKeyFaster = 'J', kKeySlower = 'K';
// Hit box of the proxy: 10 x 10 around the soul's centre, a little inside the heart's outline so
// grazes that only touch its lobes do not count.
constexpr int kProxySize = 16, kProxyInset = 3;

// Shapes too large or too plain for pixel-art files are made once, on first use.
int proxy_sprite() {
    bw::Assets& a = bw::Assets::get();
    int id = a.sprite_id("spr_battle_pdd");
    if (id >= 0) return id;
    bw::gfx::Sprite s;
    s.name = "spr_battle_pdd";
    s.width = s.height = kProxySize;
    s.xorigin = s.yorigin = kProxySize / 2;
    s.frames.emplace_back(kProxySize, kProxySize, 0xFFFFFFFFu);
    s.bbox_left = s.bbox_top = kProxyInset;
    s.bbox_right = s.bbox_bottom = kProxySize - 1 - kProxyInset;
    return a.add_sprite(std::move(s));
}

// Two full-screen overlays: a dark closing-in vignette, and a red one with a pulse of veins.
// They are made a band of rows at a time, every pixel standing alone.
struct OverlayArt {
    bw::gfx::Image dark, red;
    int done = 0;  // rows made, from the top
};

void overlay_rows(OverlayArt& art, int y0, int y1) {
    constexpr int w = bw::Runtime::kWidth, h = bw::Runtime::kHeight;
    for (int py = y0; py < y1; ++py)
        for (int px = 0; px < w; ++px) {
            const double dx = (px - w / 2.0) / (w / 2.0), dy = (py - h / 2.0) / (h / 2.0);
            const double r = std::sqrt(dx * dx + dy * dy);
            double k = std::clamp((r - 0.45) / 0.75, 0.0, 1.0);
            k = k * k;
            art.dark.at(px, py) = bw::gfx::rgba(0x000000, k);
            const double ang = std::atan2(dy, dx);
            const double vein = 0.5 + 0.5 * std::sin(ang * 23 + r * 9) * std::sin(ang * 7 - r * 5);
            art.red.at(px, py) = bw::gfx::rgba(0x10109A, std::clamp(k * (0.7 + 0.6 * vein), 0.0, 1.0));
        }
}

OverlayArt blank_overlays() {
    constexpr int w = bw::Runtime::kWidth, h = bw::Runtime::kHeight;
    return OverlayArt{bw::gfx::Image(w, h, 0), bw::gfx::Image(w, h, 0), 0};
}

// All of it at once, the bands shared out over the cores this process may use.
OverlayArt overlay_frames() {
    constexpr int h = bw::Runtime::kHeight;
    OverlayArt art = blank_overlays();
    const int n = int(std::clamp(bw::worker_count(), 1u, 8u));
    std::vector<std::thread> pool;
    for (int t = 1; t < n; ++t) pool.emplace_back([&art, t, n] { overlay_rows(art, h * t / n, h * (t + 1) / n); });
    overlay_rows(art, 0, h / n);
    for (auto& t : pool) t.join();
    art.done = h;
    return art;
}

// The overlays show only once the gauge runs out, so they are begun when the fight begins: on the
// desktop a worker makes them; the browser, without threads, makes a few rows a frame (all of them
// in one frame would drop it). The first frame that shows one takes them over, finishing any rest.
struct OverlayJob {
    std::future<OverlayArt> worker;
    OverlayArt made_here;  // the browser's, row by row
    bool started = false;
};
constexpr int kOverlayRowsPerFrame = 24;  // all 480 in 20 frames, well under a millisecond each

OverlayJob& overlay_job() {
    static OverlayJob job;
    return job;
}

void start_overlay_art() {
    OverlayJob& job = overlay_job();
    if (bw::Assets::get().sprite_id("spr_dravik2") >= 0 || job.started) return;
    job.started = true;
    if constexpr (bw::kHaveThreads) job.worker = std::async(std::launch::async, overlay_frames);
    else job.made_here = blank_overlays();
}

// A step of the browser's making; nothing where a worker makes them.
void advance_overlay_art() {
    OverlayJob& job = overlay_job();
    OverlayArt& art = job.made_here;
    if (!job.started || job.worker.valid() || art.dark.empty() || art.done >= art.dark.h) return;
    const int to = std::min(art.dark.h, art.done + kOverlayRowsPerFrame);
    overlay_rows(art, art.done, to);
    art.done = to;
}

int overlay_sprite() {
    bw::Assets& a = bw::Assets::get();
    int id = a.sprite_id("spr_dravik2");
    if (id >= 0) return id;
    start_overlay_art();
    OverlayJob& job = overlay_job();
    OverlayArt art = job.worker.valid() ? job.worker.get() : std::move(job.made_here);
    job = OverlayJob{};
    if (art.done < art.dark.h) overlay_rows(art, art.done, art.dark.h);
    constexpr int w = bw::Runtime::kWidth, h = bw::Runtime::kHeight;
    bw::gfx::Sprite s;
    s.name = "spr_dravik2";
    s.width = w;
    s.height = h;
    s.xorigin = w / 2;
    s.yorigin = h / 2;
    s.frames.reserve(2);
    s.frames.push_back(std::move(art.dark));
    s.frames.push_back(std::move(art.red));
    s.compute_bbox_from_alpha();
    return a.add_sprite(std::move(s));
}

bw::gfx::Font* debug_font() { return PixelFont("font_title", 16); }

// Hue, saturation and value on 0..255 scales, each clamped; the result is a 24-bit colour.
uint32_t colour_hsv(double hue, double sat, double val) {
    const double hh = std::fmod(std::clamp(hue, 0.0, 255.0) / 255.0 * 6.0, 6.0);
    const double s = std::clamp(sat, 0.0, 255.0) / 255.0, v = std::clamp(val, 0.0, 255.0) / 255.0;
    const double c = v * s, xx = c * (1 - std::fabs(std::fmod(hh, 2.0) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    switch (int(hh)) {
    case 0: r = c; g = xx; break;
    case 1: r = xx; g = c; break;
    case 2: g = c; b = xx; break;
    case 3: g = xx; b = c; break;
    case 4: r = xx; b = c; break;
    default: r = c; b = xx; break;
    }
    auto ch = [m](double u) { return uint32_t(std::lround((u + m) * 255.0)); };
    return ch(r) | (ch(g) << 8) | (ch(b) << 16);
}

double turn_number() { return Battle_Instance() ? Battle_GetTurnNumber() : 0; }

}  // namespace

// --- hit proxy -----------------------------------------------------------------------------

void battle_pdd::on_create() {
    depth = -10000;
    image_alpha = 0;
    image_speed = 0;
    sprite_index = proxy_sprite();
    follow_soul();
}

void battle_pdd::follow_soul() {
    if (battle_soul* s = Battle_Soul()) {
        x = s->x;
        y = s->y;
    }
}

// Before the bullets' steps and again after the soul has moved, so both step and draw tests see it.
void battle_pdd::on_begin_step() { follow_soul(); }
void battle_pdd::on_end_step() { follow_soul(); }

// --- KR --------------------------------------------------------------------------------------

void battle_kr::on_create() { kr = 0; }

void battle_kr::on_step() {
    const double hp = Player_GetHp(), max = Player_GetHpMax();
    if (kr > 0) kr -= 0.05;
    if (kr < 0 || hp == max) kr = 0;
    if (kr + hp > max) kr = max - hp;
}

// --- composure gauge -------------------------------------------------------------------------

double Dravik_RecoveryRate(double difficulty, double turn) {
    if (turn >= 7) return 0;
    if (difficulty == 0) return 0.2;
    if (difficulty == 1) return 0.1;
    return 0.05;
}

void battle_dravik::on_create() {
    dravik = 100;
    dravikLV = 0;
    image_xscale = image_yscale = 2;
    image_speed = 0;
    if (const bw::gfx::Sprite* s = kSprDravik.sprite()) sprite_index = s->id;
    start_overlay_art();
    alarm[0] = 1;
}

void battle_dravik::on_step() {
    advance_overlay_art();
    if (dravik < 0) dravik = 0;
    dravik2 += (dravik - dravik2) * 0.1;
    if (dravik2 > 100) dravik2 = 100;
    if (lqsj > 0) lqsj -= 1;
    if (lqsj == 0 && dravik < 100) dravik += Dravik_RecoveryRate(nd, turn_number());
    if (dravik > 100) dravik = 100;
    if (dravik <= 0 && dravikLV < 3) {
        dravikLV += 1;
        dravik = 100;
        alarm[0] = 1;
    }
    tmd += (dravikLV - tmd) * 0.1;
    if (dravikLV > 0 && lqsj == 0 && dravik >= 100) {
        dravikLV -= 1;
        dravik = 10;
    }
}

void battle_dravik::on_alarm(int timer) {
    if (timer != 0 || dravikLV <= 0) return;
    // Straight off the real HP: neither the KR meter nor the gauge hears of it.
    Player_SetHp(Player_GetHp() - 1);
    alarm[0] = dravikLV >= 3 ? 60 : 120;
}

void battle_dravik::on_draw() {
    bw::gfx::Canvas& c = bw::rt().canvas();
    const double top = y - dravik2 * 1.4;
    const uint32_t g = uint32_t(std::clamp(std::lround(255.0 * dravik2 / 100.0), 0L, 255L));
    c.set_colour(g | (g << 8) | (g << 16));
    c.set_alpha(1);
    if (dravik2 > 0) c.draw_rectangle(x, top, x + 19, y - 1);
    const double red = (dravikLV - 1) * 0.5;
    if (red > 0 && dravik2 > 0) {
        c.set_colour(0x0000FF);
        c.set_alpha(red);
        c.draw_rectangle(x, top, x + 19, y - 1);
    }
    c.set_alpha(1);
    c.set_colour(0xFFFFFF);
    draw_self();
}

void battle_dravik::on_draw_gui() {
    const double a = 0.1 * std::sin(jd);
    const bool dark = tmd * 0.2 > 0, red = (tmd - 1) * 0.5 > 0;
    const bw::gfx::Sprite* s = (dark || red) && bw::gfx::rasterising() ? bw::Assets::get().sprite(overlay_sprite()) : nullptr;
    if (s && s->frame_count() >= 2) {
        bw::gfx::Canvas& c = bw::rt().canvas();
        if (dark) c.draw_sprite(*s, 0, 320, 240, 1 + a, 1 + a, 0, 0xFFFFFF, tmd * 0.2);
        if (red) c.draw_sprite(*s, 1, 320, 240, 1.3 + a, 1.3 + a, 0, 0xFFFFFF, (tmd - 1) * 0.5);
    }
    jd += 0.05;
}

// --- developer mode --------------------------------------------------------------------------

void object134::on_create() {
    depth = -999;
    debug = 0;
}

void object134::on_step() {
    // Read through the replay run: a recorded fight keeps its presses, a playback uses them.
    if (ReplayRun_KeyPressed(kKeyToggle)) debug = debug == 1 ? 0 : 1;
    _hue += 2;
    if (debug != 1) return;
    bw::Runtime& r = bw::rt();
    if (ReplayRun_KeyPressed(kKeyFaster)) r.set_game_speed(r.game_speed() + 10);
    if (ReplayRun_KeyPressed(kKeySlower)) r.set_game_speed(r.game_speed() - 10);
    Player_Heal(114514);
    dravikLV = 0;
    dravik = 100;
}

void object134::on_draw_gui() {
    if (debug != 1) return;
    bw::gfx::Font* f = debug_font();
    if (!f) return;
    const uint32_t col = colour_hsv(std::fmod(_hue, 255.0), 114, 514);
    bw::gfx::Canvas& c = bw::rt().canvas();
    c.set_halign(bw::gfx::HAlign::left);
    c.set_valign(bw::gfx::VAlign::top);
    // The face is loaded at twice the pixel size the layout counts with, so scale 2 draws at 1.
    c.draw_text_ext(*f, 5, 10, Lang_GetString("debug.mode"), 1, 1, 0, col, col, col, col, 1);
}
