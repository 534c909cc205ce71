// Counts the flashes a player sees: plays the boss fight headless in this process, every frame
// drawn as a window shows it, and reads each finished picture. Run by hand or by a test:
//
//   bw_flash_count [--calm 0|1] [--frames N] [--console FILE] [--input FILE] [--game-dir DIR] [--field PX]
//                  [--strict] [--quiet]
//
// Without --console and --input it plays the whole fight from the opening to the ending (Z pressed
// every 7 frames, Up held, HP topped up every 5 frames, so the run lasts). It prints, per stretch
// of the fight (the opening, turns 1 to 7, the final turn's speech and phases), the flashes of the
// worst-hit field, the most flashes in one second there, and the seconds over the limit; exit 0,
// or 3 when any second of the run is over the limit (1 for a failure to run, 2 for bad arguments).
//
// How a flash is counted:
// - Each frame every 2 x 2 block of pixels gets its relative luminance (the mean of its pixels,
//   linear light) and its red amount (linear R - G - B where R is at least 0.8 of R + G + B).
// - A block makes a transition when its luminance moves 0.1 or more from the last extreme
//   against the way of its last transition, the darker end below 0.8; red: its red amount moves
//   0.0625 (20 on a 0..320 scale) or more.
// - A field is the picture's share of a 10 degree visual field: 213 x 160 pixels, 341 x 256 at
//   1024 x 768 scaled to the 640 x 480 picture shown filling such a screen (--field PX takes a field
//   PX wide, 4:3, for a picture seen larger: half as wide where it fills twice the angle). Fields are taken every
//   16 pixels across the picture. Within each 8 x 8 pixel cell, blocks that made a transition one
//   way in the last 4 frames (at once, to the eye) are set against those that made one the other
//   way, and only the surplus counts: something bright moving across a cell darkens as much as it
//   brightens. A field makes a transition when the surplus one way covers a quarter of its area,
//   the other way from its last one. --strict counts every block's transition instead, so that
//   things moving fast count as flashing where they pass.
// - A flash is a pair of opposing transitions. A second is over the limit when a field makes 7
//   or more transitions (more than three flashes) in some 60 frames ending in it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/boot.h"
#include "app/frame_loop.h"
#include "core/game_settings.h"
#include "gfx/image.h"
#include "flash_meter.h"
#include "runtime/files.h"
#include "runtime/input_script.h"
#include "runtime/runtime.h"
#include "runtime/text_console.h"

namespace {

namespace fs = std::filesystem;

// The stretch of the fight a frame belongs to, from the trace's keys.
std::string stretch(const bw::Runtime& rt) {
    double turn = -1, phase = -1;
    std::string room;
    for (const auto& [k, get] : rt.trace_keys()) {
        if (k == "turn") turn = get().num();
        if (k == "final_phase") phase = get().num();
    }
    const bw::RoomDef* def = rt.room_def(rt.frame_room());
    if (!def || def->name != "room_battle") return "outside the fight";
    static const char* const kPhase[] = {"final: pendulum", "final: sea", "final: last phase"};
    if (phase >= 0 && phase <= 2) return kPhase[int(phase)];
    if (turn < 0) return "fight start";
    if (turn == 0) return "opening";
    if (turn < 8) return "turn " + std::to_string(int(turn));
    return "final: speech";
}

// The game's console lines are not this tool's output.
class QuietConsole : public bw::TextConsole {
public:
    void output(const std::string&) override {}
    void output_line(const std::string&) override {}
};

struct Tally {
    long long frames = 0, flashes_general = 0, flashes_red = 0;
    int worst_general = 0, worst_red = 0;
    int peak_general = 0, peak_red = 0;  // blocks of a field changing together, at most
    long long over_general = 0, over_red = 0;  // seconds over the limit
};

int usage(const std::string& why) {
    std::fprintf(stderr, "bw_flash_count: %s\nusage: bw_flash_count [--calm 0|1] [--frames N] [--console FILE] "
                         "[--input FILE] [--game-dir DIR] [--field PX] [--strict] [--quiet]\n", why.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int calm = 0;
    long long frames = 28500;
    std::string console_path, input_path, game_dir = BW_GAME_DIR;
    bool quiet = false;
    flash::Options meter_options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto need = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--quiet" || a == "--strict") {
            (a == "--quiet" ? quiet : meter_options.strict) = true;
            continue;
        }
        const char* v = need();
        if (!v) return usage(a + " needs a value");
        if (a == "--calm" && (std::strcmp(v, "0") == 0 || std::strcmp(v, "1") == 0)) calm = v[0] - '0';
        else if (a == "--frames" && std::atoll(v) > 0) frames = std::atoll(v);
        else if (a == "--field" && std::atoi(v) >= 16 && std::atoi(v) <= 640) meter_options.field_px = std::atoi(v);
        else if (a == "--console") console_path = v;
        else if (a == "--input") input_path = v;
        else if (a == "--game-dir") game_dir = v;
        else return usage("bad argument '" + a + " " + v + "'");
    }

    char tmpl[] = "/tmp/bw_flash_count_XXXXXX";
    if (!mkdtemp(tmpl)) return usage("no temporary folder");
    const fs::path work = tmpl;
    struct Cleanup {
        fs::path p;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } cleanup{work};
    if (console_path.empty()) {
        console_path = (work / "console.txt").string();
        std::ofstream c(console_path);
        c << "@2 Encounter_Start 0\n";
        for (long long f = 40; f <= frames; f += 5) c << "@" << f << " Player_Heal 999\n";
    }
    if (input_path.empty()) {
        input_path = (work / "input.txt").string();
        std::ofstream in(input_path);
        in << "30 down UP\n";
        for (long long f = 40; f <= frames; f += 7) in << f << " press Z\n";
    }
    {
        std::ofstream s(work / "game_settings.txt");
        s << "calm_effects = " << calm << "\n";
    }

    bw::set_game_dir(game_dir);
    bw::set_work_dir(work.string());
    bw::InputScript script;
    std::string why;
    if (!bw::load_input_script(input_path, script, &why)) return usage(why);
    QuietConsole console;
    if (!console.load_script(console_path, &why)) return usage("console script '" + console_path + "' " + why);
    bw::attach_console_window(&console);
    Settings_Load();
    if (Settings().calm_effects != (calm == 1)) return usage("the settings file was not read");

    bw::Runtime& rt = bw::rt();
    if (!bramblewick_boot(rt, why)) {
        std::fprintf(stderr, "bw_flash_count: %s\n", why.c_str());
        return 1;
    }
    app::LoopSetup setup;
    setup.rasterise_all = true;
    setup.frames = frames;
    setup.script = &script;
    setup.console = &console;
    app::FrameLoop loop(std::move(setup));

    flash::Meter meter(meter_options);
    std::vector<std::string> order;
    std::map<std::string, Tally> tally;
    std::string current;
    long long over_total = 0, last_over_second = -1;
    // BW_FLASH_LOG=PATH: per frame its stretch, then for general and red flashes whether some field
    // made a transition and the most blocks of a field that changed together.
    FILE* log = std::getenv("BW_FLASH_LOG") ? std::fopen(std::getenv("BW_FLASH_LOG"), "w") : nullptr;
    auto close_stretch = [&] {
        if (current.empty()) return;
        Tally& t = tally[current];
        long long g = 0, r = 0;
        meter.take_totals(g, r);
        t.flashes_general += g;
        t.flashes_red += r;
    };
    loop.after_frame = [&](bw::Runtime& r) {
        const bw::gfx::Image& img = r.game_image();
        if (img.w != 640 || img.h != 480) return;
        const long long f = loop.frame();
        const std::string s = stretch(r);
        if (s != current) {
            close_stretch();
            current = s;
            if (!tally.count(s)) order.push_back(s);
        }
        meter.feed(img);
        const flash::Reading& g = meter.general();
        const flash::Reading& rd = meter.red();
        Tally& t = tally[s];
        ++t.frames;
        t.worst_general = std::max(t.worst_general, g.worst_second);
        t.worst_red = std::max(t.worst_red, rd.worst_second);
        t.peak_general = std::max(t.peak_general, g.peak_area);
        t.peak_red = std::max(t.peak_red, rd.peak_area);
        if (log)
            std::fprintf(log, "%lld %s %d %d %d %d\n", f, s.c_str(), int(g.transition), g.peak_area, int(rd.transition),
                         rd.peak_area);
        const long long second = (f - 1) / 60;
        const bool over_g = g.worst_second >= flash::kOverLimit, over_r = rd.worst_second >= flash::kOverLimit;
        if ((over_g || over_r) && second != last_over_second) {
            last_over_second = second;
            ++over_total;
            t.over_general += over_g;
            t.over_red += over_r;
        }
    };
    rt.start();
    while (loop.run_one()) {}
    close_stretch();
    rt.shutdown();
    if (log) std::fclose(log);

    if (!quiet) {
        std::printf("calm effects %s, %lld frames; field %d x %d px, a quarter of it flashing%s\n", calm ? "on" : "off",
                    loop.frame(), meter.field_w_px(), meter.field_h_px(), meter_options.strict ? " (strict: moving things count)" : "");
        // Per stretch: flashes of its worst-hit field, the most in one second, seconds over the
        // limit, and the largest share of a field that changed at once (a flash needs 25 %).
        std::printf("%-18s %7s | %8s %8s %5s %6s | %8s %8s %5s %6s\n", "stretch", "frames", "flashes", "worst/s",
                    "over", "area", "red", "worst/s", "over", "area");
        auto pct = [&](int blocks) { return 100.0 * blocks / meter.field_blocks(); };
        for (const std::string& s : order) {
            const Tally& t = tally[s];
            std::printf("%-18s %7lld | %8.1f %8.1f %5lld %5.1f%% | %8.1f %8.1f %5lld %5.1f%%\n", s.c_str(), t.frames,
                        t.flashes_general / 2.0, t.worst_general / 2.0, t.over_general, pct(t.peak_general),
                        t.flashes_red / 2.0, t.worst_red / 2.0, t.over_red, pct(t.peak_red));
        }
    }
    std::printf("seconds over the limit: %lld\n", over_total);
    return over_total > 0 ? 3 : 0;
}
