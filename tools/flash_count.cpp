// Counts the flashes a player sees: plays the boss fight headless in this process, every frame
// drawn as a window shows it, and reads each finished picture. Run by hand or by a test:
//
//   bw_flash_count [--calm 0|1] [--frames N] [--console FILE] [--input FILE] [--game-dir DIR] [--quiet]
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
//   1024 x 768 scaled to the 640 x 480 picture shown filling such a screen. Fields are taken every
//   16 pixels across the picture. Within each 8 x 8 pixel cell, blocks that made a transition one
//   way in the last 4 frames (at once, to the eye) are set against those that made one the other
//   way, and only the surplus counts: something bright moving across a cell darkens as much as it
//   brightens. A field makes a transition when the surplus one way covers a quarter of its area,
//   the other way from its last one.
// - A flash is a pair of opposing transitions. A second is over the limit when a field makes 7
//   or more transitions (more than three flashes) in some 60 frames ending in it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/boot.h"
#include "app/frame_loop.h"
#include "core/game_settings.h"
#include "gfx/image.h"
#include "gfx/luminance.h"
#include "runtime/files.h"
#include "runtime/input_script.h"
#include "runtime/runtime.h"
#include "runtime/text_console.h"

namespace {

namespace fs = std::filesystem;

constexpr int kW = 640, kH = 480, kBlock = 2;
constexpr int kBW = kW / kBlock, kBH = kH / kBlock;
constexpr int kFieldW = 213 / kBlock + 1, kFieldH = 160 / kBlock;  // 107 x 80 blocks: 214 x 160 px
constexpr int kFieldStep = 16 / kBlock;
constexpr int kFieldArea = kFieldW * kFieldH / 4;  // a quarter of the field
constexpr int kCell = 4;  // blocks: 8 x 8 px
constexpr int kTogether = 4;                       // frames that count as at once
constexpr int kSecond = 60;
constexpr int kOverLimit = 7;  // transitions in a second: more than three flashes

// One signal per block with its transitions (general: luminance; red: red amount).
class Signal {
public:
    Signal(double step, bool darker_below) : step_(step), darker_below_(darker_below) {
        lo_.assign(kBW * kBH, 0);
        hi_.assign(kBW * kBH, 0);
        way_.assign(kBW * kBH, 0);
        seen_.assign(kBW * kBH, 0);
        up_.assign(kBW * kBH, -1000);
        down_.assign(kBW * kBH, -1000);
    }

    // `v` the blocks' values this frame; marks the frame of each block's transition.
    void feed(const std::vector<float>& v, long long frame) {
        for (int i = 0; i < kBW * kBH; ++i) {
            const float s = v[size_t(i)];
            if (!seen_[size_t(i)]) {
                lo_[size_t(i)] = hi_[size_t(i)] = s;
                seen_[size_t(i)] = 1;
                continue;
            }
            float& lo = lo_[size_t(i)];
            float& hi = hi_[size_t(i)];
            int8_t& way = way_[size_t(i)];
            if (way >= 0) hi = std::max(hi, s);
            if (way <= 0) lo = std::min(lo, s);
            if (way <= 0 && s - lo >= step_ && (!darker_below_ || lo < 0.8f)) {
                way = 1;
                hi = s;
                up_[size_t(i)] = frame;
            } else if (way >= 0 && hi - s >= step_ && (!darker_below_ || s < 0.8f)) {
                way = -1;
                lo = s;
                down_[size_t(i)] = frame;
            }
        }
    }

    // Blocks whose last transition that way was within kTogether frames of `frame`.
    void recent(long long frame, std::vector<uint8_t>& up, std::vector<uint8_t>& down) const {
        for (int i = 0; i < kBW * kBH; ++i) {
            up[size_t(i)] = frame - up_[size_t(i)] < kTogether;
            down[size_t(i)] = frame - down_[size_t(i)] < kTogether;
        }
    }

private:
    float step_;
    bool darker_below_;
    std::vector<float> lo_, hi_;
    std::vector<int8_t> way_;
    std::vector<uint8_t> seen_;
    std::vector<long long> up_, down_;
};

struct Field {
    int x = 0, y = 0;  // top-left block
    int way = 0;
    std::deque<long long> last_second;  // its transitions in the last kSecond frames
};

// Fields over the picture, each counting its area transitions for one signal.
class Fields {
public:
    Fields() {
        // Every kFieldStep blocks, and flush with the right and bottom edges.
        auto places = [](int room, int size) {
            std::vector<int> at;
            for (int p = 0; p + size <= room; p += kFieldStep) at.push_back(p);
            if (at.back() != room - size) at.push_back(room - size);
            return at;
        };
        for (int y : places(kBH, kFieldH))
            for (int x : places(kBW, kFieldW)) fields_.push_back({x, y, 0, {}});
        sum_up_.assign(size_t(kBW + 1) * (kBH + 1), 0);
        sum_down_.assign(size_t(kBW + 1) * (kBH + 1), 0);
        up_.assign(kBW * kBH, 0);
        down_.assign(kBW * kBH, 0);
    }

    struct Frame {
        int transitions = 0;     // the most any field made in this frame (0 or 1)
        int worst_second = 0;    // the most any field made in the 60 frames ending here
    };

    // Per cell of kCell x kCell blocks, what brightened beyond what darkened (and the other way):
    // inside one cell something moving darkens as much as it brightens.
    void net_cells() {
        for (int cy = 0; cy < kBH; cy += kCell)
            for (int cx = 0; cx < kBW; cx += kCell) {
                int u = 0, d = 0;
                for (int y = cy; y < std::min(kBH, cy + kCell); ++y)
                    for (int x = cx; x < std::min(kBW, cx + kCell); ++x) {
                        u += up_[size_t(y * kBW + x)];
                        d += down_[size_t(y * kBW + x)];
                    }
                // Keep the surplus: clear the weaker way's marks and as many of the stronger's.
                int clear_up = std::min(u, d), clear_down = clear_up;
                for (int y = cy; y < std::min(kBH, cy + kCell); ++y)
                    for (int x = cx; x < std::min(kBW, cx + kCell); ++x) {
                        uint8_t& a = up_[size_t(y * kBW + x)];
                        uint8_t& b = down_[size_t(y * kBW + x)];
                        if (a && clear_up > 0) a = 0, --clear_up;
                        if (b && clear_down > 0) b = 0, --clear_down;
                    }
            }
    }

    Frame feed(const Signal& s, long long frame) {
        s.recent(frame, up_, down_);
        net_cells();
        integrate(up_, sum_up_);
        integrate(down_, sum_down_);
        Frame out;
        for (Field& f : fields_) {
            const int up = area(sum_up_, f), down = area(sum_down_, f);
            int made = 0;
            if (up >= kFieldArea && f.way != 1) {
                f.way = 1;
                made = 1;
            } else if (down >= kFieldArea && f.way != -1) {
                f.way = -1;
                made = 1;
            }
            if (made) f.last_second.push_back(frame);
            while (!f.last_second.empty() && f.last_second.front() <= frame - kSecond) f.last_second.pop_front();
            out.transitions = std::max(out.transitions, made);
            out.worst_second = std::max(out.worst_second, int(f.last_second.size()));
            if (made) ++made_[&f - fields_.data()];
        }
        return out;
    }

    // Transitions per field since the last call, the most of any field; then counts start again.
    long long take_worst_total() {
        long long best = 0;
        for (auto& [k, n] : made_) best = std::max(best, n);
        made_.clear();
        return best;
    }

private:
    static void integrate(const std::vector<uint8_t>& m, std::vector<int>& sum) {
        for (int y = 0; y < kBH; ++y) {
            int row = 0;
            for (int x = 0; x < kBW; ++x) {
                row += m[size_t(y * kBW + x)];
                sum[size_t((y + 1) * (kBW + 1) + x + 1)] = sum[size_t(y * (kBW + 1) + x + 1)] + row;
            }
        }
    }
    static int area(const std::vector<int>& sum, const Field& f) {
        auto at = [&](int x, int y) { return sum[size_t(y * (kBW + 1) + x)]; };
        return at(f.x + kFieldW, f.y + kFieldH) - at(f.x, f.y + kFieldH) - at(f.x + kFieldW, f.y) + at(f.x, f.y);
    }

    std::vector<Field> fields_;
    std::vector<int> sum_up_, sum_down_;
    std::vector<uint8_t> up_, down_;
    std::map<ptrdiff_t, long long> made_;
};

// The picture as block values: relative luminance and red amount.
void measure(const bw::gfx::Image& img, std::vector<float>& lum, std::vector<float>& red) {
    for (int by = 0; by < kBH; ++by)
        for (int bx = 0; bx < kBW; ++bx) {
            double r = 0, g = 0, b = 0;
            for (int dy = 0; dy < kBlock; ++dy)
                for (int dx = 0; dx < kBlock; ++dx) {
                    const uint32_t p = img.px[size_t((by * kBlock + dy) * img.w + bx * kBlock + dx)];
                    r += bw::gfx::srgb_to_linear(int(p & 0xFF));
                    g += bw::gfx::srgb_to_linear(int((p >> 8) & 0xFF));
                    b += bw::gfx::srgb_to_linear(int((p >> 16) & 0xFF));
                }
            constexpr double n = kBlock * kBlock;
            r /= n, g /= n, b /= n;
            const size_t i = size_t(by * kBW + bx);
            lum[i] = float(0.2126 * r + 0.7152 * g + 0.0722 * b);
            red[i] = float(r + g + b > 0 && r >= 0.8 * (r + g + b) ? std::max(0.0, r - g - b) : 0.0);
        }
}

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
    long long over_general = 0, over_red = 0;  // seconds over the limit
};

int usage(const std::string& why) {
    std::fprintf(stderr, "bw_flash_count: %s\nusage: bw_flash_count [--calm 0|1] [--frames N] [--console FILE] "
                         "[--input FILE] [--game-dir DIR] [--quiet]\n", why.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int calm = 0;
    long long frames = 28500;
    std::string console_path, input_path, game_dir = BW_GAME_DIR;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto need = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--quiet") {
            quiet = true;
            continue;
        }
        const char* v = need();
        if (!v) return usage(a + " needs a value");
        if (a == "--calm" && (std::strcmp(v, "0") == 0 || std::strcmp(v, "1") == 0)) calm = v[0] - '0';
        else if (a == "--frames" && std::atoll(v) > 0) frames = std::atoll(v);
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

    Signal general(0.1, true), red(0.0625, false);
    Fields general_fields, red_fields;
    std::vector<float> lum(size_t(kBW * kBH)), redv(size_t(kBW * kBH));
    std::vector<std::string> order;
    std::map<std::string, Tally> tally;
    std::string current;
    long long over_total = 0, last_over_second = -1;
    // BW_FLASH_LOG=PATH: the frames in which some field made a transition, for a closer look.
    FILE* log = std::getenv("BW_FLASH_LOG") ? std::fopen(std::getenv("BW_FLASH_LOG"), "w") : nullptr;
    auto close_stretch = [&] {
        if (current.empty()) return;
        Tally& t = tally[current];
        t.flashes_general += general_fields.take_worst_total();
        t.flashes_red += red_fields.take_worst_total();
    };
    loop.after_frame = [&](bw::Runtime& r) {
        const bw::gfx::Image& img = r.game_image();
        if (img.w != kW || img.h != kH) return;
        const long long f = loop.frame();
        const std::string s = stretch(r);
        if (s != current) {
            close_stretch();
            current = s;
            if (!tally.count(s)) order.push_back(s);
        }
        measure(img, lum, redv);
        general.feed(lum, f);
        red.feed(redv, f);
        const Fields::Frame g = general_fields.feed(general, f), rd = red_fields.feed(red, f);
        Tally& t = tally[s];
        ++t.frames;
        t.worst_general = std::max(t.worst_general, g.worst_second);
        t.worst_red = std::max(t.worst_red, rd.worst_second);
        if (log && (g.transitions || rd.transitions))
            std::fprintf(log, "%lld %s%s\n", f, g.transitions ? "general " : "", rd.transitions ? "red" : "");
        const long long second = (f - 1) / kSecond;
        const bool over_g = g.worst_second >= kOverLimit, over_r = rd.worst_second >= kOverLimit;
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
        std::printf("calm effects %s, %lld frames; field 214 x 160 px, a quarter of it flashing\n", calm ? "on" : "off",
                    loop.frame());
        std::printf("%-18s %7s | %8s %8s %6s | %8s %8s %6s\n", "stretch", "frames", "flashes", "worst/s", "over",
                    "red", "worst/s", "over");
        for (const std::string& s : order) {
            const Tally& t = tally[s];
            std::printf("%-18s %7lld | %8.1f %8.1f %6lld | %8.1f %8.1f %6lld\n", s.c_str(), t.frames,
                        t.flashes_general / 2.0, t.worst_general / 2.0, t.over_general, t.flashes_red / 2.0,
                        t.worst_red / 2.0, t.over_red);
        }
    }
    std::printf("seconds over the limit: %lld\n", over_total);
    return over_total > 0 ? 3 : 0;
}
