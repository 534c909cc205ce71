// bramblewick: the command line, the window or headless backend, wired to the one frame loop.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>


#include "app/boot.h"
#include "app/frame_loop.h"
#include "base/output_file.h"
#include "boss/practice.h"
#include "core/replay.h"
#include "audio/wav.h"
#include "core/game_settings.h"
#include "core/pause.h"
#include "core/save_file.h"
#include "gfx/sprite_text.h"
#include "platform/audio_device.h"
#include "platform/window.h"
#include "runtime/console_window.h"
#include "runtime/files.h"
#include "runtime/input_script.h"
#include "runtime/random.h"
#include "runtime/version.h"
#include "runtime/runtime.h"
#include "runtime/text_console.h"

// The data folder from the binary's folder in an install (CMakeLists.txt sets it).
#ifndef BW_INSTALL_DATA_REL
#define BW_INSTALL_DATA_REL ""
#endif

namespace {

// Every option the game takes: --help prints this table and the usage line is made from it. An
// option that is not here is refused as unknown, so a new option is a row here plus its parsing.
struct OptionHelp {
    const char* name;
    const char* arg;  // "" for a switch
    const char* text;
    bool repeats = false;
};
const OptionHelp kOptions[] = {
    {"--headless", "", "run without a window or sound device, frames back to back"},
    {"--frames", "N", "stop after frame N (1 to 9223372036854775807)"},
    {"--workdir", "DIR",
     "keep settings, saves and replays in DIR (default: the current folder when run from the build folder; "
     "$XDG_DATA_HOME/bramblewick, or ~/.local/share/bramblewick, when installed)"},
    {"--seed", "N", "seed the random generator (0 to 18446744073709551615)"},
    {"--input", "FILE",
     "play an input script, one event a line: <frame> down|up|press KEY, <frame> mouse X Y, "
     "<frame> mousedown|mouseup, <frame> touch I X Y, <frame> untouch I, <frame> pad I down|up|press BUTTON"},
    {"--console", "FILE|-",
     "run console lines from FILE, or - for standard input (@N line waits for frame N); "
     "console output goes to standard output"},
    {"--screenshot", "N:PATH", "write the 640x480 frame after frame N as PNG (repeatable)", true},
    {"--trace", "PATH", "write one JSON line a frame"},
    {"--stats", "", "print frame costs, start-up time and peak memory at exit"},
    {"--draw-all", "", "rasterise every headless frame, to measure drawing"},
    {"--audio", "PATH", "with --headless: write what the mixer plays as 48 kHz 16-bit stereo WAV"},
    {"--replay", "FILE", "play a replay file back in the battle room (exit 2 when it is damaged or of another version)"},
    {"--version", "", "print the version and exit"},
    {"--help", "", "print this help and exit"},
};

bool is_option(const std::string& a) {
    for (const OptionHelp& o : kOptions)
        if (a == o.name) return true;
    return false;
}

const std::string& usage_line() {
    static const std::string line = [] {
        std::string u = "usage: bramblewick";
        for (const OptionHelp& o : kOptions) {
            u += std::string(" [") + o.name + (*o.arg ? std::string(" ") + o.arg : "") + "]";
            if (o.repeats) u += "...";
        }
        return u;
    }();
    return line;
}

// The table as a terminal reads it: option and argument in a column, the text wrapped beside it.
void print_help() {
    constexpr size_t kColumn = 24, kWidth = 79;
    std::printf("%s\n\nBramblewick %s, a single-player 2D game with one long boss fight.\n\nOptions:\n",
                usage_line().c_str(), bw::version());
    for (const OptionHelp& o : kOptions) {
        const std::string head = std::string("  ") + o.name + (*o.arg ? std::string(" ") + o.arg : "");
        std::string out = head;
        size_t width = head.size();
        if (width + 2 > kColumn) out += "\n", width = 0;  // a long head gets a line of its own
        out += std::string(kColumn - width, ' ');
        width = kColumn;
        bool first = true;
        size_t from = 0;
        const std::string text = o.text;
        while (from < text.size()) {
            size_t to = text.find(' ', from);
            if (to == std::string::npos) to = text.size();
            const std::string word = text.substr(from, to - from);
            if (!first && width + 1 + word.size() > kWidth) {
                out += "\n" + std::string(kColumn, ' ');
                width = kColumn;
                first = true;
            }
            if (!first) out += ' ', ++width;
            out += word;
            width += word.size();
            first = false;
            from = to + 1;
        }
        std::printf("%s\n", out.c_str());
    }
}

// An empty string means the option was not given, and frames = -1 means no limit.
struct Options {
    bool headless = false;
    long long frames = -1;
    std::string workdir;
    bool has_seed = false;
    unsigned long long seed = 0;
    std::string input;
    std::string console;
    // A multimap, so one frame can be saved to several paths.
    std::multimap<long long, std::string> screenshots;
    std::string trace;
    bool stats = false;
    bool draw_all = false;
    std::string audio;
    std::string replay;
};

int usage(const std::string& why) {
    std::fprintf(stderr, "bramblewick: %s; %s\n", why.c_str(), usage_line().c_str());
    return 2;
}

// A whole number from 0 that fits its type; anything else (signs, spaces, out of range) is refused.
template <class T>
bool parse_whole(const char* s, T& out, T (*convert)(const char*, char**, int)) {
    // The standard converters skip leading spaces and accept a sign, so the first character must
    // already be a digit. This also refuses null, which is what a missing option value arrives as.
    if (!s || *s < '0' || *s > '9') return false;
    char* end = nullptr;
    // The converters set errno on overflow but do not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const T v = convert(s, &end, 10);
    // Text left after the digits is refused: "12x" stops at the x. The output is written only once
    // both checks pass.
    if (*end || errno == ERANGE) return false;
    out = v;
    return true;
}

bool parse_count(const char* s, long long& out) { return parse_whole(s, out, std::strtoll); }
bool parse_seed(const char* s, unsigned long long& out) { return parse_whole(s, out, std::strtoull); }

bool is_folder(const std::string& path) {
    // The error-code overload returns false for a path that does not exist instead of throwing, so
    // a missing file gets past this test and is caught when it is opened.
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// Returns -1 when parsing succeeded, else the exit code.
int parse_args(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!is_option(a) && a != "-h") return usage("unknown argument '" + a + "'");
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
            print_help();
            return 0;
        } else {
            return usage("unknown argument '" + a + "'");
        }
    }
    if (!o.audio.empty() && !o.headless) return usage("--audio writes what a headless run plays; add --headless");
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const auto t_main = std::chrono::steady_clock::now();
    // A reader that goes away (a pipe, a FIFO) is a failed write, told and exited 1, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    Options o;
    if (int rc = parse_args(argc, argv, o); rc >= 0) return rc;

    bool installed = false;
    bw::set_game_dir(bw::find_game_dir(bw::executable_dir(), BW_INSTALL_DATA_REL, installed));
    // Installed, the saves go to the player's own data folder, not wherever the menu started us.
    if (o.workdir.empty() && installed) {
        o.workdir = bw::user_data_dir("bramblewick");
        if (o.workdir.empty()) {
            std::fprintf(stderr, "bramblewick: no home folder for the saves; give one with --workdir DIR\n");
            return 1;
        }
    }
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
            return usage("console script '" + o.console + "' " + why + " (scripts are files of at most " +
                         bw::size_text(bw::kScriptFileLimit) + ")");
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
    // Scripted and headless runs are tests and tools: a first start shows its notice only to a player.
    Settings_SetPlayerDriven(!o.headless && o.input.empty() && o.console.empty() && o.replay.empty() &&
                             o.frames < 0 && o.screenshots.empty());

    bw::platform::Window window;
    bw::platform::AudioDevice audio;
    if (!o.headless) {
        std::string err;
        const bool border = Settings().border;
        if (!window.open(border ? 960 : 640, border ? 540 : 480, "Bramblewick", &err)) {
            std::fprintf(stderr, "bramblewick: %s\n", err.c_str());
            return 1;
        }
        if (!audio.open(&err)) std::fprintf(stderr, "bramblewick: no sound (%s)\n", err.c_str());
        int dw = 0, dh = 0;
        window.usable_size(dw, dh);
        Settings_SetDisplaySize(dw, dh);
        // A first start opens as large as whole pixels allow; a stored size is kept unless the
        // display is too small for it.
        if (Settings_ScaleUnset()) Settings().scale = Settings_MaxScale(dw, dh, border);
        if (const int scale = Settings_WindowScale(); scale > 1)
            window.set_window_size((border ? 960 : 640) * scale, (border ? 540 : 480) * scale);
        window.set_scaling(Settings().scaling);
    }

    bw::Runtime& rt = bw::rt();
    std::string boot_err;
    if (!bramblewick_boot(rt, boot_err)) {
        std::fprintf(stderr, "bramblewick: %s\n", boot_err.c_str());
        return 1;
    }

    if (window.is_open()) {
        bw::gfx::Sprite icon;
        if (bw::gfx::load_sprite_text((std::filesystem::path(bw::game_dir()) / "assets/icon/bramblewick_32.txt").string(), icon) &&
            !icon.frames.empty())
            window.set_icon(icon.frames[0]);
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
    app::LoopSetup setup;
    setup.rasterise_all = !o.headless || o.draw_all;
    setup.frames = o.frames;
    setup.script = &script;
    setup.console = &console;
    setup.screenshots = o.screenshots;
    setup.trace = &trace;
    setup.stats = o.stats;
    setup.replay = o.replay.empty() ? nullptr : &replay;
    setup.started = t_main;
    app::FrameLoop loop(std::move(setup));
    bool quit = false;
    if (!o.headless)
        loop.poll = [&](std::vector<bw::InputEvent>& events) {
            window.poll(events, quit);
            if (window.take_focus_lost()) Game_RequestPause();
        };
    if (wav.is_open()) {
        loop.sound = [&](bw::Runtime& r) {
            r.mixer().render(pcm.data(), 800);
            wav.write(pcm.data(), 800);
        };
    } else if (!o.headless && audio.is_open()) {
        // Paused, the mixer stands still with the game; the card fades out what it still had.
        loop.paused_tick = [&](bw::Runtime&) { audio.hold(); };
        loop.sound = [&](bw::Runtime& r) {
            audio.resume();
            // The device plays in real time while frames come at the game speed: music that
            // follows the frames plays at their pace.
            r.mixer().set_pace(Settings_FrameRate() / 60.0);
            audio.feed([&r](float* out, int n) { r.mixer().render(out, n); });
        };
    }

    rt.start();
    if (std::string why; !o.replay.empty() && !Practice_Watch(replay, o.headless, &why)) {
        rt.shutdown();
        std::fprintf(stderr, "bramblewick: replay refused: %s\n", why.c_str());
        return 2;
    }
    for (bool more = true; more && !quit;) {
        more = loop.run_one();
        if (o.headless) {
            // Frames run back to back here, leaving the sound workers no idle time: the sounds
            // still being made are made once the first picture is out.
            if (more && loop.tick() == 1) rt.mixer().finish_sounds();
            continue;
        }
        // The border and the window scale set the size, F4 and the settings fullscreen.
        rt.fullscreen_changed = false;
        const int scale = std::max(1, rt.window_scale);
        window.follow_size(rt.window_w * scale, rt.window_h * scale, rt.fullscreen);
        window.set_scaling(Settings().scaling);
        window.present(rt.present_image());
        window.wait_frame(Settings_FrameRate());
        loop.presented(std::chrono::steady_clock::now());
    }
    int exit_code = loop.exit_code();
    rt.shutdown();
    Replay_FinishSaves(false);  // the run that ended with the game may still be being written
    std::string why;
    if (trace.is_open() && !trace.commit(&why)) {
        std::fprintf(stderr, "bramblewick: cannot write trace '%s': %s\n", o.trace.c_str(), why.c_str());
        exit_code = 1;
    }
    if (wav.is_open() && !wav.close(&why)) {
        std::fprintf(stderr, "bramblewick: cannot write audio '%s': %s\n", o.audio.c_str(), why.c_str());
        return 1;
    }
    if (o.stats) std::fputs(loop.stats().report().c_str(), stderr);
    std::fflush(stdout);
    // A playback from the command line that left its recording; one in the game told the player.
    if (!o.replay.empty() && !Practice_PlaybackMismatch().empty()) {
        std::fprintf(stderr, "bramblewick: replay '%s': %s\n", o.replay.c_str(), Practice_PlaybackMismatch().c_str());
        return 1;
    }
    return exit_code;
}
