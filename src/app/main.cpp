// bramblewick: the command line, the window or headless backend, and the frame loop.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/boot.h"
#include "gfx/image.h"
#include "platform/audio_device.h"
#include "platform/window.h"
#include "runtime/console_window.h"
#include "runtime/files.h"
#include "runtime/input_script.h"
#include "runtime/random.h"
#include "runtime/runtime.h"

namespace {

const char* kUsage =
    "usage: bramblewick [--headless] [--frames N] [--workdir DIR] [--seed N] [--input FILE] "
    "[--console FILE|-] [--screenshot N:PATH]... [--trace PATH] [--stats]";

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
        } else if (a == "--help" || a == "-h") {
            std::printf("%s\n", kUsage);
            return 0;
        } else {
            return usage("unknown argument '" + a + "'");
        }
    }
    return -1;
}

// A text console: typed lines from a file or standard input, output lines to standard output.
class TextConsole : public bw::ConsoleWindow {
public:
    void queue(long long frame, std::string line) {
        std::lock_guard<std::mutex> g(m_);
        lines_.push_back({frame, std::move(line)});
    }
    void set_frame(long long f) { frame_ = f; }
    int input_count() override {
        std::lock_guard<std::mutex> g(m_);
        int n = 0;
        for (auto& l : lines_) n += l.first <= frame_;
        return n;
    }
    std::string get_input() override {
        std::lock_guard<std::mutex> g(m_);
        for (auto& l : lines_)
            if (l.first <= frame_) return l.second;
        return "";
    }
    void pop_input() override {
        std::lock_guard<std::mutex> g(m_);
        for (auto it = lines_.begin(); it != lines_.end(); ++it)
            if (it->first <= frame_) { lines_.erase(it); return; }
    }
    void output(const std::string& text) override { std::fwrite(text.data(), 1, text.size(), stdout); std::fflush(stdout); }
    void output_line(const std::string& line) override { std::printf("%s\n", line.c_str()); std::fflush(stdout); }
    bool is_visible() override { return visible_; }
    void set_visible(bool on) override { visible_ = on; }

    // "@N line" holds a line back until frame N; other lines are typed at once.
    void add_script_line(std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        long long at = 0;
        if (line.size() > 1 && line[0] == '@') {
            size_t sp = line.find(' ');
            long long n;
            if (sp != std::string::npos && parse_count(line.substr(1, sp - 1).c_str(), n)) {
                at = n;
                line = line.substr(sp + 1);
            }
        }
        queue(at, std::move(line));
    }

private:
    std::mutex m_;
    std::deque<std::pair<long long, std::string>> lines_;
    long long frame_ = 0;
    bool visible_ = true;
};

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

struct Stats {
    std::vector<double> step, draw;
    void add(const bw::FrameCost& c) { step.push_back(c.step_ms); draw.push_back(c.draw_ms); }
    static void line(const char* what, std::vector<double> v) {
        if (v.empty()) return;
        double sum = 0;
        for (double x : v) sum += x;
        std::sort(v.begin(), v.end());
        double p99 = v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
        std::fprintf(stderr, "%s: mean %.3f ms, p99 %.3f ms, max %.3f ms (%zu frames)\n", what, sum / double(v.size()), p99,
                     v.back(), v.size());
    }
    void report() const { line("step", step); line("draw", draw); }
};

}  // namespace

int main(int argc, char** argv) {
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
    // Temp files of saves that a kill interrupted.
    bw::remove_stale_temp_files(".", false);
    bw::remove_stale_temp_files("bramblewick_engine.", true);
    if (o.has_seed) bw::rng().seed(o.seed);

    bw::InputScript script;
    if (!o.input.empty()) {
        std::string err;
        if (!bw::load_input_script(o.input, script, &err)) return usage(err);
    }

    TextConsole console;
    std::thread stdin_reader;
    if (!o.console.empty()) {
        if (o.console == "-") {
            stdin_reader = std::thread([&console] {
                std::string line;
                while (std::getline(std::cin, line)) console.add_script_line(line);
            });
            stdin_reader.detach();
            if (o.headless) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else {
            std::ifstream in(o.console);
            if (!in) return usage("console file '" + o.console + "' cannot be read");
            std::string line;
            while (std::getline(in, line)) console.add_script_line(line);
        }
        bw::attach_console_window(&console);
    }

    std::ofstream trace;
    if (!o.trace.empty()) {
        trace.open(o.trace, std::ios::trunc);
        if (!trace) {
            std::fprintf(stderr, "bramblewick: cannot write trace '%s'\n", o.trace.c_str());
            return 1;
        }
    }

    bw::platform::Window window;
    bw::platform::AudioDevice audio;
    if (!o.headless) {
        std::string err;
        if (!window.open(640, 480, "Bramblewick", &err)) {
            std::fprintf(stderr, "bramblewick: %s\n", err.c_str());
            return 1;
        }
        if (!audio.open(&err)) std::fprintf(stderr, "bramblewick: no sound (%s)\n", err.c_str());
    }

    bw::Runtime& rt = bw::rt();
    std::string boot_err;
    if (!bramblewick_boot(rt, boot_err)) {
        std::fprintf(stderr, "bramblewick: %s\n", boot_err.c_str());
        return 1;
    }

    Stats stats;
    int exit_code = 0;
    std::vector<bw::InputEvent> events;
    bool quit = false;
    auto fps_t0 = std::chrono::steady_clock::now();
    long long fps_frames = 0;
    rt.start();
    for (long long frame = 1; rt.running() && !quit; ++frame) {
        events.clear();
        if (auto it = script.find(int(frame)); it != script.end()) events = it->second;
        if (!o.headless) window.poll(events, quit);
        console.set_frame(frame);
        rt.run_frame(events);
        stats.add(rt.last_cost());

        if (o.headless || !audio.is_open()) rt.mixer().advance(800);
        else audio.feed([&rt](float* out, int n) { rt.mixer().render(out, n); });

        if (trace) {
            const bw::RoomDef* def = rt.room_def(rt.frame_room());
            trace << "{\"frame\":" << frame << ",\"room\":\"" << json_escape(def ? def->name : "") << "\",\"instances\":"
                  << rt.count_all();
            for (const auto& [k, get] : rt.trace_keys()) trace << ",\"" << json_escape(k) << "\":" << json_value(get());
            trace << "}\n";
        }
        auto range = o.screenshots.equal_range(frame);
        for (auto it = range.first; it != range.second; ++it) {
            std::string err;
            if (!bw::gfx::save_png(it->second, rt.game_image(), &err)) {
                std::fprintf(stderr, "bramblewick: screenshot %s: %s\n", it->second.c_str(), err.c_str());
                exit_code = 1;
            }
        }
        if (!o.headless) {
            if (rt.fullscreen_changed) {
                window.set_fullscreen(rt.fullscreen);
                rt.fullscreen_changed = false;
            }
            window.present(rt.present_image());
            window.wait_frame(rt.game_speed());
            ++fps_frames;
            auto now = std::chrono::steady_clock::now();
            double secs = std::chrono::duration<double>(now - fps_t0).count();
            if (secs >= 1.0) {
                rt.set_fps_measured(double(fps_frames) / secs);
                fps_frames = 0;
                fps_t0 = now;
            }
        }
        if (o.frames > 0 && frame >= o.frames) break;
    }
    rt.shutdown();
    if (o.stats) stats.report();
    std::fflush(stdout);
    return exit_code;
}
