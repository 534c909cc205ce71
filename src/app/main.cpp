// bramblewick: the command line, the window or headless backend, and the frame loop.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "app/boot.h"
#include "base/output_file.h"
#include "boss/practice.h"
#include "core/replay.h"
#include "audio/wav.h"
#include "core/game_settings.h"
#include "core/pause.h"
#include "core/save_file.h"
#include "gfx/image.h"
#include "platform/audio_device.h"
#include "platform/window.h"
#include "runtime/console_window.h"
#include "runtime/files.h"
#include "runtime/input_script.h"
#include "runtime/random.h"
#include "runtime/version.h"
#include "runtime/runtime.h"
#include "runtime/text_console.h"

namespace {

const char* kUsage =
    "usage: bramblewick [--headless] [--frames N] [--workdir DIR] [--seed N] [--input FILE] "
    "[--console FILE|-] [--screenshot N:PATH]... [--trace PATH] [--stats] [--draw-all] [--audio PATH] [--replay FILE] "
    "[--version] [--help]";

struct Options {
    bool headless = false;
    long long frames = -1;
    std::string workdir;
    bool has_seed = false;
    unsigned long long seed = 0;
    std::string input;
    std::string console;
    std::multimap<long long, std::string> screenshots;
    std::string trace;
    bool stats = false;
    bool draw_all = false;
    std::string audio;
    std::string replay;
};

int usage(const std::string& why) {
    std::fprintf(stderr, "bramblewick: %s; %s\n", why.c_str(), kUsage);
    return 2;
}

// A whole number from 0 that fits its type; anything else (signs, spaces, out of range) is refused.
template <class T>
bool parse_whole(const char* s, T& out, T (*convert)(const char*, char**, int)) {
    if (!s || *s < '0' || *s > '9') return false;
    char* end = nullptr;
    errno = 0;
    const T v = convert(s, &end, 10);
    if (*end || errno == ERANGE) return false;
    out = v;
    return true;
}

bool parse_count(const char* s, long long& out) { return parse_whole(s, out, std::strtoll); }
bool parse_seed(const char* s, unsigned long long& out) { return parse_whole(s, out, std::strtoull); }

bool is_folder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Returns -1 when parsing succeeded, else the exit code.
int parse_args(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto need = [&](const char* what) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        if (a == "--headless") o.headless = true;
        else if (a == "--stats") o.stats = true;
        else if (a == "--draw-all") o.draw_all = true;
        else if (a == "--audio") {
            const char* v = need("PATH");
            if (!v || !*v) return usage("--audio needs a file");
            o.audio = v;
        }
        else if (a == "--frames") {
            const char* v = need("N");
            if (!parse_count(v, o.frames) || o.frames < 1)
                return usage("--frames needs a whole number from 1 to " + std::to_string(LLONG_MAX));
        } else if (a == "--workdir") {
            const char* v = need("DIR");
            if (!v || !*v) return usage("--workdir needs a folder");
            o.workdir = v;
        } else if (a == "--seed") {
            const char* v = need("N");
            if (!parse_seed(v, o.seed)) return usage("--seed needs a whole number from 0 to " + std::to_string(ULLONG_MAX));
            o.has_seed = true;
        } else if (a == "--input") {
            const char* v = need("FILE");
            if (!v || !*v) return usage("--input needs a file");
            if (is_folder(v)) return usage(std::string("--input '") + v + "' is a folder, not a file");
            o.input = v;
        } else if (a == "--console") {
            const char* v = need("FILE");
            if (!v || !*v) return usage("--console needs a file or -");
            if (is_folder(v)) return usage(std::string("--console '") + v + "' is a folder, not a file");
            o.console = v;
        } else if (a == "--screenshot") {
            const char* v = need("N:PATH");
            const char* colon = v ? std::strchr(v, ':') : nullptr;
            long long n;
            if (!colon || colon[1] == 0 || !parse_count(std::string(v, colon).c_str(), n) || n < 1)
                return usage("--screenshot needs N:PATH with a positive frame number");
            o.screenshots.emplace(n, colon + 1);
        } else if (a == "--trace") {
            const char* v = need("PATH");
            if (!v || !*v) return usage("--trace needs a file");
            o.trace = v;
        } else if (a == "--replay") {
            const char* v = need("FILE");
            if (!v || !*v) return usage("--replay needs a file");
            o.replay = v;
        } else if (a == "--version") {
            std::printf("bramblewick %s\n", bw::version());
            return 0;
        } else if (a == "--help" || a == "-h") {
            std::printf("%s\n", kUsage);
            return 0;
        } else {
            return usage("unknown argument '" + a + "'");
        }
    }
    if (!o.audio.empty() && !o.headless) return usage("--audio writes what a headless run plays; add --headless");
    return -1;
}

std::string json_escape(const std::string& s) {
    std::string o;
    for (unsigned char c : s) {
        switch (c) {
        case '"': o += "\\\""; break;
        case '\\': o += "\\\\"; break;
        case '\n': o += "\\n"; break;
        case '\r': o += "\\r"; break;
        case '\t': o += "\\t"; break;
        default:
            if (c < 0x20) { char b[8]; std::snprintf(b, sizeof b, "\\u%04x", c); o += b; }
            else o += char(c);
        }
    }
    return o;
}

std::string json_value(const bw::value& v) {
    if (v.is_string()) return "\"" + json_escape(v.str()) + "\"";
    double d = v.num();
    if (!(d == d) || d > 1e300 || d < -1e300) return "null";
    return bw::real_to_text(d);
}

// CPU time of the calling thread, ms: unlike the wall clock it leaves out the time the thread
// waited for a core, so frame costs stay comparable on a busy machine.
double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Stats {
    std::vector<double> step, draw, cpu;
    std::vector<bw::value> turn;
    long long rasterised = 0;
    double startup_ms = 0;
    void add(const bw::FrameCost& c, double cpu_ms, bw::value t) {
        cpu.push_back(cpu_ms);
        step.push_back(c.step_ms);
        draw.push_back(c.draw_ms);
        turn.push_back(std::move(t));
        rasterised += c.rasterised;
    }
    static void line(const char* what, std::vector<double> v) {
        if (v.empty()) return;
        double sum = 0;
        for (double x : v) sum += x;
        std::sort(v.begin(), v.end());
        double p99 = v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
        std::fprintf(stderr, "%s: mean %.3f ms, p99 %.3f ms, max %.3f ms (%zu frames)\n", what, sum / double(v.size()), p99,
                     v.back(), v.size());
    }
    // Median, p99 and worst of one cost a frame, and the five worst frames with their turn.
    void frames(const char* what, const std::vector<double>& cost) const {
        if (cost.empty()) return;
        std::vector<double> v = cost;
        std::sort(v.begin(), v.end());
        const double p99 = v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
        std::fprintf(stderr, "%s: median %.3f ms, p99 %.3f ms, max %.3f ms\n", what, v[v.size() / 2], p99, v.back());
        std::vector<size_t> order(cost.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        const size_t k = std::min<size_t>(5, order.size());
        std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(k), order.end(),
                          [&](size_t a, size_t b) { return cost[a] > cost[b]; });
        std::fprintf(stderr, "worst frames (%s):", what);
        for (size_t i = 0; i < k; ++i)
            std::fprintf(stderr, " %zu (%.3f ms, turn %s)", order[i] + 1, cost[order[i]], turn[order[i]].to_string().c_str());
        std::fprintf(stderr, "\n");
    }
    void report() const {
        line("step", step);
        line("draw", draw);
        std::vector<double> whole(step.size());
        for (size_t i = 0; i < step.size(); ++i) whole[i] = step[i] + draw[i];
        frames("frame", whole);
        frames("frame CPU", cpu);
        std::fprintf(stderr, "rasterised: %lld of %zu frames\n", rasterised, step.size());
        std::fprintf(stderr, "start-up: %.1f ms to the end of frame 1\n", startup_ms);
        struct rusage ru {};
        getrusage(RUSAGE_SELF, &ru);
        std::fprintf(stderr, "peak RSS: %.1f MB\n", double(ru.ru_maxrss) / 1024.0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const auto t_main = std::chrono::steady_clock::now();
    // A reader that goes away (a pipe, a FIFO) is a failed write, told and exited 1, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    Options o;
    if (int rc = parse_args(argc, argv, o); rc >= 0) return rc;

    bw::set_game_dir(bw::executable_dir());
    if (!o.workdir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.workdir, ec);
        if (!is_folder(o.workdir)) {
            std::fprintf(stderr, "bramblewick: cannot use work folder '%s'\n", o.workdir.c_str());
            return 1;
        }
        bw::set_work_dir(o.workdir);
    }
    // Temp files of saves that a kill interrupted (the game's own names only).
    Save_RemoveStaleTemps();
    if (o.has_seed) bw::rng().seed(o.seed);

    // A replay is checked before anything opens: a damaged or foreign one is refused.
    Replay replay;
    if (!o.replay.empty()) {
        std::string err;
        if (!Replay_Load(o.replay, replay, err)) {
            std::fprintf(stderr, "bramblewick: replay refused: %s\n", err.c_str());
            return 2;
        }
    }

    bw::InputScript script;
    if (!o.input.empty()) {
        std::string err;
        if (!bw::load_input_script(o.input, script, &err)) return usage(err);
    }

    bw::TextConsole console;
    if (!o.console.empty()) {
        std::string why;
        // Headless frames run back to back: a line must not land on whichever frame the pipe
        // happened to fill by, so the whole script is read before the first frame.
        if (o.console == "-" && !o.headless) console.read_input_as_it_comes();
        else if (!console.load_script(o.console, &why))
            return usage("console script '" + o.console + "' " + why + "; it is a file of at most " +
                         bw::size_text(bw::kScriptFileLimit));
        bw::attach_console_window(&console);
    }

    // Outputs the player asked for: a regular file is written whole at the end, a device or FIFO
    // in place; one that fails exits 1.
    bw::OutputFile trace;
    if (!o.trace.empty()) {
        std::string why;
        if (!trace.open(o.trace, &why)) {
            std::fprintf(stderr, "bramblewick: cannot write trace '%s': %s\n", o.trace.c_str(), why.c_str());
            return 1;
        }
    }

    // The player's settings hold before the first frame, headless too.
    Settings_Load();

    bw::platform::Window window;
    bw::platform::AudioDevice audio;
    if (!o.headless) {
        std::string err;
        const int scale = std::max(1, Settings().scale);
        if (!window.open(640 * scale, 480 * scale, "Bramblewick", &err)) {
            std::fprintf(stderr, "bramblewick: %s\n", err.c_str());
            return 1;
        }
        if (!audio.open(&err)) std::fprintf(stderr, "bramblewick: no sound (%s)\n", err.c_str());
        int dw = 0, dh = 0;
        window.display_size(dw, dh);
        Settings_SetDisplaySize(dw, dh);
    }

    bw::Runtime& rt = bw::rt();
    std::string boot_err;
    if (!bramblewick_boot(rt, boot_err)) {
        std::fprintf(stderr, "bramblewick: %s\n", boot_err.c_str());
        return 1;
    }

    bw::audio::WavStream wav;
    std::vector<float> pcm;
    if (!o.audio.empty()) {
        std::string why;
        if (!wav.open(o.audio, 2, &why)) {
            std::fprintf(stderr, "bramblewick: cannot write audio '%s': %s\n", o.audio.c_str(), why.c_str());
            return 1;
        }
        pcm.assign(800 * 2, 0.0f);
        wav.write(pcm.data(), 800);  // frame 0: nothing has played yet
    }
    auto turn_now = [&rt]() -> bw::value {  // the battle adds its trace keys once it starts
        for (const auto& [k, get] : rt.trace_keys())
            if (k == "turn") return get();
        return bw::value(-1.0);
    };

    Stats stats;
    int exit_code = 0;
    std::vector<bw::InputEvent> events;
    bool quit = false;
    auto fps_t0 = std::chrono::steady_clock::now();
    long long fps_frames = 0;
    rt.start();
    if (std::string why; !o.replay.empty() && !Practice_Watch(replay, o.headless, &why)) {
        rt.shutdown();
        std::fprintf(stderr, "bramblewick: replay refused: %s\n", why.c_str());
        return 2;
    }
    // Ticks are turns of this loop, game frames the frames the game ran: they differ only by the
    // ticks spent paused, which run no frame. Input scripts and screenshots count ticks (what the
    // devices and the window see); the trace counts frames, so a pause leaves it as it was.
    long long frame = 0;
    for (long long tick = 1; rt.running() && !quit; ++tick) {
        events.clear();
        if (auto it = script.find(int(tick)); it != script.end()) events = it->second;
        if (!o.headless) {
            window.poll(events, quit);
            if (window.take_focus_lost()) Game_RequestPause();
        }
        const bool paused = Game_IsPaused();
        if (!paused) ++frame;
        console.set_frame(frame);
        // Headless frames that no screenshot shows run their draw handlers without rasterising (a
        // playback's screenshots count its recording's frames).
        long long pre_offset = 0;
        if (!o.replay.empty()) Practice_TraceFrameOffset(pre_offset);
        rt.set_rasterise(!o.headless || o.draw_all || o.screenshots.count(tick + pre_offset));
        const double cpu0 = o.stats ? thread_cpu_ms() : 0;
        rt.run_frame(events);
        if (o.stats && !paused) stats.add(rt.last_cost(), thread_cpu_ms() - cpu0, turn_now());
        if (tick == 1) stats.startup_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t_main).count();

        // Paused, the mixer stands still with the game; the device fades out what it still had.
        if (paused) {
            if (audio.is_open()) audio.hold();
        } else if (wav.is_open()) {
            rt.mixer().render(pcm.data(), 800);
            wav.write(pcm.data(), 800);
        } else if (o.headless || !audio.is_open()) rt.mixer().advance(800);
        else {
            audio.resume();
            // The device plays in real time while frames come at the game speed: music that
            // follows the frames plays at their pace.
            rt.mixer().set_pace(Settings_FrameRate() / 60.0);
            audio.feed([&rt](float* out, int n) { rt.mixer().render(out, n); });
        }

        // A playback numbers its frames as the run that made it did, from its first battle frame on.
        long long shown = frame, shown_tick = tick;
        bool traced = !paused;
        if (!o.replay.empty()) {
            long long off = 0;
            traced = Practice_TraceFrameOffset(off) && !paused;
            shown = frame + off;
            shown_tick = tick + off;
        }
        // It traces the frames it replays: none past the recording, nor the one that ends the game.
        if (!o.replay.empty() && (!rt.running() || shown >= replay.start_frame + Replay_Frames(replay))) traced = false;
        if (trace.is_open() && traced) {
            const bw::RoomDef* def = rt.room_def(rt.frame_room());
            std::string line = "{\"frame\":" + std::to_string(shown) + ",\"room\":\"" + json_escape(def ? def->name : "") +
                               "\",\"instances\":" + std::to_string(rt.count_all());
            for (const auto& [k, get] : rt.trace_keys()) line += ",\"" + json_escape(k) + "\":" + json_value(get());
            trace.write(line + "}\n");
        }
        auto range = o.screenshots.equal_range(shown_tick);
        for (auto it = range.first; it != range.second; ++it) {
            std::string err;
            if (!bw::gfx::save_png(it->second, rt.game_image(), &err)) {
                std::fprintf(stderr, "bramblewick: screenshot %s: %s\n", it->second.c_str(), err.c_str());
                exit_code = 1;
            }
        }
        if (!o.headless) {
            // The border and the window scale set the size, F4 and the settings fullscreen.
            rt.fullscreen_changed = false;
            const int scale = std::max(1, rt.window_scale);
            window.follow_size(rt.window_w * scale, rt.window_h * scale, rt.fullscreen);
            window.present(rt.present_image());
            window.wait_frame(Settings_FrameRate());
            ++fps_frames;
            auto now = std::chrono::steady_clock::now();
            double secs = std::chrono::duration<double>(now - fps_t0).count();
            if (secs >= 1.0) {
                rt.set_fps_measured(double(fps_frames) / secs);
                fps_frames = 0;
                fps_t0 = now;
            }
        }
        if (o.frames > 0 && shown_tick >= o.frames) break;
    }
    rt.shutdown();
    std::string why;
    if (trace.is_open() && !trace.commit(&why)) {
        std::fprintf(stderr, "bramblewick: cannot write trace '%s': %s\n", o.trace.c_str(), why.c_str());
        exit_code = 1;
    }
    if (wav.is_open() && !wav.close(&why)) {
        std::fprintf(stderr, "bramblewick: cannot write audio '%s': %s\n", o.audio.c_str(), why.c_str());
        return 1;
    }
    if (o.stats) stats.report();
    std::fflush(stdout);
    // A playback from the command line that left its recording; one in the game told the player.
    if (!o.replay.empty() && !Practice_PlaybackMismatch().empty()) {
        std::fprintf(stderr, "bramblewick: replay '%s': %s\n", o.replay.c_str(), Practice_PlaybackMismatch().c_str());
        return 1;
    }
    return exit_code;
}
