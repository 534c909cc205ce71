// The browser entry: options from the page's address, the desktop's frame loop (app/frame_loop)
// driven by the browser's animation frames with the game's fixed step, the canvas, Web Audio
// fed from the mixer, saves in IndexedDB (the page mounts and syncs the work folder).
//   index.html?seed=N&frames=N&input=<script>&console=<lines>&screenshot=N[,N...]&stats=1&show=FILE
// `input` and `console` are the texts of an input script and of console lines, as the desktop
// options' files hold them (lines separated by newlines or ';'); console output goes to the
// browser's console. A screenshot
// puts the canvas after that frame into the page as <pre id="shot-N"> (a PNG data address).
// Other parameters (the ones links pick up when shared) are not the game's and are ignored.
#include <emscripten.h>
#include <emscripten/heap.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/boot.h"
#include "app/frame_loop.h"
#include "core/game_settings.h"
#include "core/mobilekey.h"
#include "core/pause.h"
#include "core/replay.h"
#include "core/save_file.h"
#include "core/world.h"
#include "platform/web/web_input.h"
#include "runtime/api.h"
#include "runtime/files.h"
#include "runtime/input_script.h"
#include "runtime/random.h"
#include "runtime/runtime.h"
#include "runtime/text_console.h"

namespace {

struct Options {
    long long frames = -1;
    bool has_seed = false;
    unsigned long long seed = 0;
    std::string input;
    std::string console;
    std::set<long long> screenshots;
    bool stats = false;
    std::string show;
};

std::string url_decode(const std::string& s) {
    std::string o;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') o += ' ';
        else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit((unsigned char)s[i + 1]) &&
                 std::isxdigit((unsigned char)s[i + 2])) {
            o += char(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else o += s[i];
    }
    return o;
}

bool whole_number(const std::string& s, long long& out) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 18) return false;
    out = std::atoll(s.c_str());
    return true;
}

// False with a message for a bad option; the page then shows it instead of playing.
bool parse_query(const std::string& query, Options& o, std::string& err) {
    size_t i = query.empty() || query[0] != '?' ? 0 : 1;
    while (i < query.size()) {
        size_t amp = query.find('&', i);
        if (amp == std::string::npos) amp = query.size();
        const std::string part = query.substr(i, amp - i);
        i = amp + 1;
        const size_t eq = part.find('=');
        const std::string key = url_decode(part.substr(0, eq));
        const std::string val = eq == std::string::npos ? "" : url_decode(part.substr(eq + 1));
        long long n = 0;
        if (key == "frames") {
            if (!whole_number(val, n) || n < 1) { err = "frames needs a positive whole number"; return false; }
            o.frames = n;
        } else if (key == "seed") {
            if (!whole_number(val, n)) { err = "seed needs a whole number"; return false; }
            o.seed = (unsigned long long)n;
            o.has_seed = true;
        } else if (key == "input") {
            o.input = val;
            std::replace(o.input.begin(), o.input.end(), ';', '\n');
        } else if (key == "console") {
            o.console = val;
            std::replace(o.console.begin(), o.console.end(), ';', '\n');
        } else if (key == "screenshot") {
            size_t s = 0;
            while (s <= val.size()) {
                size_t c = val.find(',', s);
                if (c == std::string::npos) c = val.size();
                if (!whole_number(val.substr(s, c - s), n) || n < 1) {
                    err = "screenshot needs frame numbers (N or N,M,...)";
                    return false;
                }
                o.screenshots.insert(n);
                s = c + 1;
            }
        } else if (key == "stats") {
            o.stats = val != "0";
        } else if (key == "show") {
            o.show = val;
        }
    }
    return true;
}

struct Game {
    Options opt;
    bw::InputScript script;
    bw::platform::web::Input input;
    bw::TextConsole console;
    std::unique_ptr<app::FrameLoop> loop;
    std::vector<uint32_t> shown;  // the frame with its alpha made opaque, as the canvas wants it
    std::vector<float> sound;
    int room = -1;
    bool overlay = false;
    double last_time = -1, owed_ms = 0;
    double refresh_ms = 0;   // the display's refresh interval, smoothed
    double cost_ms = 0;      // what the last frame took, step and draw
    bool caught_up = false;  // the last refresh ran two frames
    bool fullscreen = false;
    int scaling = -1;  // the scaling setting the page was last told
    int escape_frames = 0;
    bool tab_hidden = false;  // set by the page, read before the next frame
    int mixed = 0;            // sample frames the last refresh mixed
    // What the page's refreshes did, for Module.pacing: refreshes, frames run, refreshes that
    // showed no new frame while one was owed, refreshes that ran two.
    long long refreshes = 0, ran_frames = 0, held = 0, doubled = 0;
    // With stats=1, what each refresh cost the page beyond the game's own frame (step and draw):
    // the whole callback, the picture handed to the canvas and the sound, and where the heap grew.
    struct RefreshCost {
        long long frame;
        float callback_ms, show_ms, sound_ms;
        int samples;  // sample frames mixed
    };
    std::vector<float> frame_ms;  // step and draw of each frame run
    std::vector<RefreshCost> refresh_costs;
    std::vector<std::pair<long long, size_t>> heap_grew;  // frame, new size in bytes
    size_t heap = 0;
};

Game* g_game = nullptr;

void show(const bw::gfx::Image& img) {
    Game& g = *g_game;
    g.shown.resize(img.px.size());
    for (size_t i = 0; i < img.px.size(); ++i) g.shown[i] = img.px[i] | 0xFF000000u;
    g.input.set_frame_size(img.w, img.h);
    EM_ASM({ Module.bwShow($0, $1, $2); }, g.shown.data(), img.w, img.h);
}

// Without sound (no gesture yet) time moves on silently, a frame's worth a game frame, as headless.
void silent_frame(bw::Runtime& rt) {
    if (EM_ASM_INT({ return Module.bwAudioMissing(); }) < 0) rt.mixer().advance(800);
}

// Once a refresh, however many game frames ran: the page's queue topped up to its target.
void feed_sound(bw::Runtime& rt) {
    Game& g = *g_game;
    // The page starts sound inside key, mouse and touch gestures; a pad button is seen only here.
    if (g.input.take_pad_gesture()) EM_ASM({ Module.bwAudioStart(); });
    const int missing = EM_ASM_INT({ return Module.bwAudioMissing(); });
    g.mixed = std::max(missing, 0);
    if (missing <= 0) return;
    rt.mixer().set_pace(Settings_FrameRate() / 60.0);  // music that follows the frames keeps their pace
    g.sound.assign(size_t(missing) * 2, 0.0f);
    rt.mixer().render(g.sound.data(), missing);
    float peak = 0;
    for (float v : g.sound) peak = std::max(peak, std::abs(v));
    EM_ASM({ Module.bwAudioPush($0, $1, $2); }, g.sound.data(), missing, peak);
}

// Holding Escape ends the desktop game; a page goes back to the title and says why. The game
// restarts within the frame the hold completes, so the hold is counted here too.
void tell_escape() {
    Game& g = *g_game;
    g.escape_frames = bw::keyboard_check(bw::vk::escape) ? g.escape_frames + 1 : 0;
    if (g.escape_frames == world::kEscapeQuitFrames)
        EM_ASM({ Module.bwSay("Holding Escape went back to the title. (A page cannot close itself: close the tab to stop.)"); });
}

// What the page's onlookers (tests) read after each frame: its number, its room, the touch overlay.
void tell_page(bw::Runtime& rt) {
    Game& g = *g_game;
    EM_ASM({ Module.frame = $0; }, int(g.loop->frame()));
    if (rt.frame_room() != g.room) {
        g.room = rt.frame_room();
        const bw::RoomDef* def = rt.room_def(g.room);
        EM_ASM({ Module.room = UTF8ToString($0); }, def ? def->name.c_str() : "");
    }
    g.overlay = bw::instance_number<Mobilekey>() > 0;
    // The page tells whether it draws the controls itself, beside or below the picture.
    Mobilekey_SetDrawnElsewhere(EM_ASM_INT({ return Module.bwOverlay($0) ? 1 : 0; }, g.overlay) != 0);
    g.input.set_overlay_shown(g.overlay);
    // The page lays the picture out at the player's scaling, full screen too.
    if (Settings().scaling != g.scaling) {
        g.scaling = Settings().scaling;
        EM_ASM({ Module.bwSetScaling($0); }, g.scaling);
    }
    tell_escape();
    g.cost_ms = rt.last_cost().step_ms + rt.last_cost().draw_ms;
    if (g.opt.stats && !g.loop->last_paused()) g.frame_ms.push_back(float(g.cost_ms));
}

// One game frame of the shared loop, and what only the page does after it.
bool run_one() {
    Game& g = *g_game;
    bw::Runtime& rt = bw::rt();
    const bool more = g.loop->run_one();
    if (rt.fullscreen_changed) {
        EM_ASM({ Module.bwFullscreen($0); }, rt.fullscreen ? 1 : 0);
        rt.fullscreen_changed = false;
    }
    return more;
}

// The page's costs as JSON, for the benchmark (tests/web/frame_cost.py):
// {"frame": [ms...], "refresh": [[frame, callback, show, sound, samples]...], "heap": [[frame, bytes]...]}
std::string page_costs() {
    const Game& g = *g_game;
    std::string o = "{\"frame\":[";
    char buf[96];
    for (size_t i = 0; i < g.frame_ms.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%.4f", i ? "," : "", double(g.frame_ms[i]));
        o += buf;
    }
    o += "],\"refresh\":[";
    for (size_t i = 0; i < g.refresh_costs.size(); ++i) {
        const Game::RefreshCost& r = g.refresh_costs[i];
        std::snprintf(buf, sizeof buf, "%s[%lld,%.4f,%.4f,%.4f,%d]", i ? "," : "", r.frame, double(r.callback_ms),
                      double(r.show_ms), double(r.sound_ms), r.samples);
        o += buf;
    }
    o += "],\"heap\":[";
    for (size_t i = 0; i < g.heap_grew.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s[%lld,%zu]", i ? "," : "", g.heap_grew[i].first, g.heap_grew[i].second);
        o += buf;
    }
    return o + "]}";
}

void finish() {
    Game& g = *g_game;
    bw::rt().shutdown();
    Replay_FinishSaves(false);
    if (g.opt.stats) {
        const std::string text = g.loop->stats().report();
        std::fputs(text.c_str(), stderr);
        EM_ASM({ Module.bwReport("stats", UTF8ToString($0)); }, text.c_str());
        EM_ASM({ Module.bwReport("costs", UTF8ToString($0)); }, page_costs().c_str());
    }
    EM_ASM({ Module.bwReport("done", String($0)); }, int(g.loop->frame()));
}

// How many game frames this refresh runs. A display at the game's rate gets exactly one a refresh
// (locked to it: no drift between the two clocks); a faster one holds frames over refreshes; a
// slower one, or a page that cannot keep up, runs a second frame only when frames are cheap and
// the last refresh did not already, and otherwise lets the game slow down.
int frames_due(Game& g, double now_ms, double period) {
    const double dt = g.last_time < 0 ? period : now_ms - g.last_time;
    g.last_time = now_ms;
    if (dt > 250) {  // the first refresh, or back from a stall (a hidden tab): no rush
        g.owed_ms = 0;
        return 1;
    }
    g.refresh_ms = g.refresh_ms <= 0 ? dt : g.refresh_ms + (dt - g.refresh_ms) * 0.05;
    if (std::abs(g.refresh_ms - period) < period * 0.1 && dt < period * 1.5) {
        g.owed_ms = 0;
        return 1;
    }
    g.owed_ms = std::min(g.owed_ms + dt, 2 * period);
    const int most = g.cost_ms < period * 0.5 && !g.caught_up ? 2 : 1;
    int n = 0;
    while (n < most && g.owed_ms >= period - g.refresh_ms * 0.5) {
        g.owed_ms -= period;
        ++n;
    }
    if (n == most) g.owed_ms = std::min(g.owed_ms, period * 0.5);  // what is left over is not caught up
    return n;
}

EM_BOOL tick(double now_ms, void*) {
    Game& g = *g_game;
    bw::Runtime& rt = bw::rt();
    const double t0 = emscripten_get_now();
    const double period = 1000.0 / Settings_FrameRate();
    const int due = frames_due(g, now_ms, period);
    bool more = true;
    int n = 0;
    while (n < due && more) {
        more = run_one();
        ++n;
    }
    const bool ran = n > 0;
    const double t1 = emscripten_get_now();
    feed_sound(rt);
    const double t2 = emscripten_get_now();
    g.caught_up = n > 1;
    ++g.refreshes;
    g.ran_frames += n;
    if (n == 0 && g.refresh_ms >= period * 0.9) ++g.held;  // faster displays hold frames by design
    if (n > 1) ++g.doubled;
    EM_ASM({ Module.pacing = Array.of($0, $1, $2, $3); }, double(g.refreshes), double(g.ran_frames), double(g.held),
           double(g.doubled));
    if (ran) {
        show(rt.present_image());
        g.loop->presented(std::chrono::steady_clock::now());
    }
    if (g.opt.stats && ran) {
        const double t3 = emscripten_get_now();
        g.refresh_costs.push_back({g.loop->frame(), float(t3 - t0), float(t3 - t2), float(t2 - t1), g.mixed});
        if (const size_t heap = emscripten_get_heap_size(); heap != g.heap) {
            if (g.heap) g.heap_grew.emplace_back(g.loop->frame(), heap);
            g.heap = heap;
        }
    }
    if (!more) {
        finish();
        return EM_FALSE;
    }
    return EM_TRUE;
}

std::string page_query() {
    const int n = EM_ASM_INT({ return lengthBytesUTF8(location.search); });
    std::string s(size_t(n) + 1, '\0');
    EM_ASM({ stringToUTF8(location.search, $0, $1); }, s.data(), n + 1);
    s.resize(size_t(n));
    return s;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "bramblewick: %s\n", why.c_str());
    EM_ASM({ Module.bwReport("error", UTF8ToString($0)); }, why.c_str());
    return 1;
}

} // namespace

// The page calls this when its tab is hidden; the next frame opens the pause.
extern "C" EMSCRIPTEN_KEEPALIVE void bw_tab_hidden() {
    if (g_game) g_game->tab_hidden = true;
}

int main() {
    static Game game;
    g_game = &game;
    std::string err;
    if (!parse_query(page_query(), game.opt, err)) return fail(err);
    // The page preloads the data into /game and mounts the browser's storage on /save.
    bw::set_game_dir("/game");
    bw::set_work_dir("/save");
    Save_RemoveStaleTemps();
    if (game.opt.has_seed) bw::rng().seed(game.opt.seed);
    if (!game.opt.input.empty() && !bw::parse_input_script(game.opt.input, game.script, &err))
        return fail("input: " + err);
    if (!game.opt.show.empty()) {
        std::string text;
        const bool found = bw::read_file(game.opt.show, text);
        EM_ASM({ Module.bwReport("file", $1 ? UTF8ToString($0) : "(missing)"); }, text.c_str(), found);
    }
    if (!game.opt.console.empty()) {
        size_t i = 0;
        while (i <= game.opt.console.size()) {
            size_t e = game.opt.console.find('\n', i);
            if (e == std::string::npos) e = game.opt.console.size();
            if (e > i) game.console.add_script_line(game.opt.console.substr(i, e - i));
            i = e + 1;
        }
        bw::attach_console_window(&game.console);
    }
    game.input.attach("#canvas");

    // The player's settings (language, volumes, keys, speed) hold before the first frame, as on the desktop.
    Settings_Load();
    Settings_SetPlayerDriven(game.opt.input.empty() && game.opt.console.empty() && game.opt.frames < 0 &&
                             game.opt.screenshots.empty() && game.opt.show.empty());

    bw::Runtime& rt = bw::rt();
    std::string boot_err;
    if (!bramblewick_boot(rt, boot_err)) return fail(boot_err);

    app::LoopSetup setup;  // the canvas shows every frame: all are rasterised
    setup.frames = game.opt.frames;
    setup.script = &game.script;
    setup.console = &game.console;
    for (long long n : game.opt.screenshots) setup.screenshots.emplace(n, "");
    setup.stats = game.opt.stats;
    game.loop = std::make_unique<app::FrameLoop>(std::move(setup));
    if (game.opt.stats) {  // reserved before the first frame, as the frame loop's records are
        const size_t n = size_t(game.opt.frames > 0 ? std::min(game.opt.frames, 1LL << 20) : 1LL << 16);
        game.frame_ms.reserve(n);
        game.refresh_costs.reserve(n);
    }
    game.loop->poll = [](std::vector<bw::InputEvent>& events) {
        g_game->input.poll(events);
        // A tab hidden since the last frame comes back to the pause panel, as a window that lost focus.
        if (g_game->tab_hidden) {
            g_game->tab_hidden = false;
            Game_RequestPause();
        }
    };
    game.loop->after_frame = tell_page;
    game.loop->sound = silent_frame;
    game.loop->screenshot = [](long long frame, const std::string&, std::string&) {
        show(bw::rt().game_image());
        EM_ASM({ Module.bwShot($0); }, int(frame));
        return true;
    };
    rt.start();
    emscripten_request_animation_frame_loop(tick, nullptr);
    return 0;
}
