// The browser entry: options from the page's address, the desktop's frame loop (app/frame_loop)
// driven by the browser's animation frames with the game's fixed step, the canvas, Web Audio
// fed from the mixer, saves in IndexedDB (the page mounts and syncs the work folder).
//   index.html?seed=N&frames=N&input=<script>&console=<lines>&screenshot=N[,N...]&stats=1&show=FILE
// `input` and `console` are the texts of an input script and of console lines, as the desktop
// options' files hold them (lines separated by newlines or ';'); console output goes to the
// browser's console. A screenshot
// puts the canvas after that frame into the page as <pre id="shot-N"> (a PNG data address).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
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
#include "core/save_file.h"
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
        } else if (!key.empty()) {
            err = "unknown option '" + key + "'";
            return false;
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
    bool fullscreen = false;
};

Game* g_game = nullptr;

void show(const bw::gfx::Image& img) {
    Game& g = *g_game;
    g.shown.resize(img.px.size());
    for (size_t i = 0; i < img.px.size(); ++i) g.shown[i] = img.px[i] | 0xFF000000u;
    g.input.set_frame_size(img.w, img.h);
    EM_ASM({ Module.bwShow($0, $1, $2); }, g.shown.data(), img.w, img.h);
}

void feed_sound(bw::Runtime& rt) {
    Game& g = *g_game;
    // Browsers allow sound only after a gesture; until then time moves on silently, as headless.
    if (g.input.had_gesture()) EM_ASM({ Module.bwAudioStart(); });
    const int missing = EM_ASM_INT({ return Module.bwAudioMissing(); });
    if (missing < 0) {
        rt.mixer().advance(800);
        return;
    }
    if (missing == 0) return;
    rt.mixer().set_pace(Settings_FrameRate() / 60.0);  // music that follows the frames keeps their pace
    g.sound.assign(size_t(missing) * 2, 0.0f);
    rt.mixer().render(g.sound.data(), missing);
    EM_ASM({ Module.bwAudioPush($0, $1); }, g.sound.data(), missing);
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
    if (const bool on = bw::instance_number<Mobilekey>() > 0; on != g.overlay) {
        g.overlay = on;
        EM_ASM({ Module.touchOverlay = !!$0; }, on);
    }
    g.input.set_overlay_shown(g.overlay);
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

void finish() {
    Game& g = *g_game;
    bw::rt().shutdown();
    if (g.opt.stats) {
        const std::string text = g.loop->stats().report();
        std::fputs(text.c_str(), stderr);
        EM_ASM({ Module.bwReport("stats", UTF8ToString($0)); }, text.c_str());
    }
    EM_ASM({ Module.bwReport("done", String($0)); }, int(g.loop->frame()));
}

EM_BOOL tick(double now_ms, void*) {
    Game& g = *g_game;
    bw::Runtime& rt = bw::rt();
    const double period = 1000.0 / Settings_FrameRate();
    if (g.last_time < 0 || now_ms - g.last_time > 250) g.owed_ms = period;  // first frame, or after a stall: no rush
    else g.owed_ms += now_ms - g.last_time;
    g.last_time = now_ms;
    // A little slack, so a display running at the game's own rate gives one frame a refresh.
    bool ran = false, more = true;
    for (int n = 0; n < 4 && more && g.owed_ms >= period - 2.0; ++n) {
        g.owed_ms -= period;
        more = run_one();
        ran = true;
    }
    if (ran) {
        show(rt.present_image());
        g.loop->presented(std::chrono::steady_clock::now());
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
    game.loop->poll = [](std::vector<bw::InputEvent>& events) { g_game->input.poll(events); };
    game.loop->after_frame = tell_page;
    game.loop->sound = feed_sound;
    game.loop->screenshot = [](long long frame, const std::string&, std::string&) {
        show(bw::rt().game_image());
        EM_ASM({ Module.bwShot($0); }, int(frame));
        return true;
    };
    rt.start();
    emscripten_request_animation_frame_loop(tick, nullptr);
    return 0;
}
