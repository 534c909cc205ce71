// The whole boss fight, headless, as a benchmark (run by hand, never as a test):
//   build/tests/bench_fight [GAME_BINARY] [FRAMES]
// Plays the fight three ways (one frame only, every frame drawn, no screenshot asked) and prints
// start-up, peak memory, frames per CPU second and the frame-cost figures the game's --stats
// gives, beside the floor on this machine measured in the same run: clearing a 640x480 frame
// and compositing one full image over it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/canvas.h"

namespace {

namespace fs = std::filesystem;

// Median of `reps` timings of `f`, in ms.
template <class F>
double median_ms(int reps, F&& f) {
    std::vector<double> t;
    for (int i = 0; i < reps; ++i) {
        auto a = std::chrono::steady_clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
    }
    // After sorting, the middle entry is the median: of 301 timings, index 150. A few timings
    // stretched by other processes hardly move it, as they would a mean. reps must be at least 1.
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// The figures mean something only when ok is true; it stays false if the fork, the wait or the
// game itself fails.
struct Run {
    bool ok = false;
    double cpu_s = 0, wall_s = 0, rss_mb = 0;
    std::string stats;  // what --stats printed
};

// Runs the program at args[0] in a child process and waits for it. The child's stdout is dropped
// and its stderr goes to err_file, which is read back into stats once the child has ended.
Run run_game(const std::vector<std::string>& args, const fs::path& err_file) {
    Run r;
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the call. execv needs the null
    // entry that follows as the end of the list, and it does not search PATH.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        // _exit leaves without flushing stdio buffers copied from the parent, which could
        // otherwise print the same text twice. Status 127 makes a failed redirect or exec end up
        // as ok = false.
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen(err_file.c_str(), "w", stderr)) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    // wait4 reports the usage of this one child, so the peak memory of an earlier run cannot leak
    // into a later one.
    if (wait4(pid, &status, 0, &ru) != pid) return r;
    r.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.cpu_s = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    // Linux gives ru_maxrss in kilobytes.
    r.rss_mb = double(ru.ru_maxrss) / 1024.0;
    std::ifstream in(err_file);
    r.stats.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A child killed by a signal has no exit status and counts as failed.
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// The line of --stats that starts with `key`, or "".
std::string stat_line(const Run& r, const char* key) {
    size_t at = 0;
    while ((at = r.stats.find(key, at)) != std::string::npos) {
        // A match counts only at the start of a line; one further in is passed over and the search
        // goes on one character later.
        if (at == 0 || r.stats[at - 1] == '\n') {
            size_t end = r.stats.find('\n', at);
            return r.stats.substr(at, end == std::string::npos ? std::string::npos : end - at);
        }
        at += 1;
    }
    return "";
}

// Gives the number right after the key, with atof stopping at the unit, or -1 when there is no
// such line. The start-up figure is left out of the report on that -1.
double stat_number(const Run& r, const char* key) {
    std::string l = stat_line(r, key);
    return l.empty() ? -1 : std::atof(l.c_str() + std::strlen(key));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string game = argc > 1 ? argv[1] : BW_GAME_BINARY;
    // atoi gives 0 for text that is no number, so that ends in the usage message too.
    const int frames = argc > 2 ? std::atoi(argv[2]) : 28000;
    if (frames < 1) {
        std::fprintf(stderr, "usage: bench_fight [GAME_BINARY] [FRAMES]\n");
        return 2;
    }

    // The floor, measured before the runs.
    bw::gfx::Image screen(640, 480, 0xFF000000u), full(640, 480);
    // Multiplying by a large odd number scatters the pixel values, and the OR keeps the top byte
    // between 0x80 and 0xFF, so no pixel is fully transparent.
    for (size_t i = 0; i < full.px.size(); ++i) full.px[i] = uint32_t(i * 2654435761u) | 0x80000000u;
    bw::gfx::Canvas cv(&screen);
    const double clear_ms = median_ms(301, [&] { cv.clear(0xFF000000u); });
    const double composite_ms = median_ms(301, [&] { cv.draw_image(full, 0, 0); });
    const double floor_ms = clear_ms + composite_ms;

    // The process id keeps two benchmarks running at once out of each other's files.
    const fs::path tmp = fs::temp_directory_path() / ("bw_bench_fight_" + std::to_string(getpid()));
    fs::create_directories(tmp / "work");
    {
        // The block ends before the first run so that both streams are closed, and their text is
        // on disk, when the game opens the files.
        std::ofstream c(tmp / "console.txt");
        c << "@2 Encounter_Start 0\n";
        std::ofstream in(tmp / "input.txt");
        in << "30 press B\n";
        // A press every 7 frames from frame 40 to the end: with 100 frames, at 40, 47 and so on to
        // 96, nine in all.
        for (int f = 40; f <= frames; f += 7) in << f << " press Z\n";
    }
    auto args = [&](int n, bool draw_all) {
        std::vector<std::string> a = {game, "--headless", "--frames", std::to_string(n), "--workdir", (tmp / "work").string(),
                                      "--console", (tmp / "console.txt").string(), "--input", (tmp / "input.txt").string(),
                                      "--stats"};
        if (draw_all) a.push_back("--draw-all");
        return a;
    };
    // A single frame shows start-up time and memory apart from the cost of the fight.
    Run first = run_game(args(1, false), tmp / "first.txt");
    Run drawn = run_game(args(frames, true), tmp / "drawn.txt");
    if (!drawn.ok) drawn = run_game(args(frames, false), tmp / "drawn.txt");  // a build before --draw-all drew them all
    Run bare = run_game(args(frames, false), tmp / "bare.txt");
    // The stats are already held in the Run values, so the folder can go before the check and is
    // removed on failure too.
    fs::remove_all(tmp);
    if (!first.ok || !drawn.ok || !bare.ok) {
        std::fprintf(stderr, "bench_fight: the game did not run to the end (%s)\n", game.c_str());
        return 1;
    }

    std::printf("game: %s, %d frames of the boss fight\n", game.c_str(), frames);
    std::printf("floor: clear %.3f ms + composite %.3f ms = %.3f ms a frame\n", clear_ms, composite_ms, floor_ms);
    const double startup = stat_number(first, "start-up: ");
    if (startup >= 0) std::printf("start-up to the end of frame 1: %.1f ms\n", startup);
    std::printf("frame 1 only: %.3f s CPU, %.3f s wall, peak RSS %.1f MB\n", first.cpu_s, first.wall_s, first.rss_mb);
    for (const Run* r : {&drawn, &bare}) {
        std::printf("\n%s: %.0f frames per CPU second (%.2f s CPU, %.2f s wall), peak RSS %.1f MB\n",
                    r == &drawn ? "every frame drawn" : "no screenshot asked", frames / r->cpu_s, r->cpu_s, r->wall_s,
                    r->rss_mb);
        for (const char* key : {"frame: ", "worst frames (frame): ", "frame CPU: ", "worst frames (frame CPU): ", "step: ",
                                "draw: ", "rasterised: "}) {
            // Figures this build of the game does not print are skipped.
            std::string l = stat_line(*r, key);
            if (!l.empty()) std::printf("  %s\n", l.c_str());
        }
        for (const char* key : {"frame: ", "frame CPU: "}) {
            double med = 0, p99 = 0, worst = 0;
            // The key becomes literal text in the scanf pattern, so it must hold no percent sign.
            // All three numbers have to parse before ratios are printed: a median of 2 ms over a
            // floor of 0.5 ms shows as 4.0x.
            const std::string fmt = std::string(key) + "median %lf ms, p99 %lf ms, max %lf ms";
            if (std::sscanf(stat_line(*r, key).c_str(), fmt.c_str(), &med, &p99, &worst) == 3)
                std::printf("  %sagainst the floor: median %.1fx, p99 %.1fx, worst %.1fx\n", key, med / floor_ms,
                            p99 / floor_ms, worst / floor_ms);
        }
    }
    return 0;
}
