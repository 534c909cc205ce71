#pragma once
// The frame loop that the desktop's main() and the browser's page both run: one game frame with
// its inputs, its sound, the trace, the screenshots and the frame costs. The entries only wire it
// to their devices and pace it (the window waits for the next frame, the page for the display).
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/input.h"
#include "runtime/input_script.h"
#include "runtime/value.h"

namespace bw {
class OutputFile;
class Runtime;
class TextConsole;
}  // namespace bw
struct Replay;

namespace app {

struct LoopSetup {
    // Rasterise every frame (a window or a page shows them all); else only those a screenshot asks for.
    bool rasterise_all = true;
    long long frames = -1;  // stop after this tick (without pauses: the frame the trace numbers)
    const bw::InputScript* script = nullptr;
    bw::TextConsole* console = nullptr;
    std::multimap<long long, std::string> screenshots;  // tick -> where it goes
    bw::OutputFile* trace = nullptr;
    bool stats = false;
    const Replay* replay = nullptr;  // a playback numbers its frames as the run that made it did
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// Frame costs for --stats (and the page's stats=1): each frame's step, draw and CPU time with its turn.
class FrameStats {
public:
    void reserve(size_t frames);
    void add(double step_ms, double draw_ms, double cpu_ms, bw::value turn, bool rasterised, long faults);
    void set_startup_ms(double ms) { startup_ms_ = ms; }
    std::string report() const;

private:
    std::vector<double> step_, draw_, cpu_;
    std::vector<bw::value> turn_;
    std::vector<long> faults_;  // page faults of the game thread in the frame
    long long rasterised_ = 0;
    double startup_ms_ = 0;
};

class FrameLoop {
public:
    explicit FrameLoop(LoopSetup setup);

    // The devices' events of this frame, after the input script's (none headless).
    std::function<void(std::vector<bw::InputEvent>&)> poll;
    // Right after the frame ran, before its sound: what the entry tells its onlookers.
    std::function<void(bw::Runtime&)> after_frame;
    // Where the frame's 800 samples go (default: nowhere; the mixer only advances).
    std::function<void(bw::Runtime&)> sound;
    // Instead of `sound` in a tick spent paused, where the mixer stands still.
    std::function<void(bw::Runtime&)> paused_tick;
    // Writes one screenshot of the finished frame; false with a reason (default: a PNG file at `where`).
    std::function<bool(long long frame, const std::string& where, std::string& why)> screenshot;

    // Runs the next frame; false once the game has ended or the last frame asked for has run.
    bool run_one();
    // Counts a picture the entry presented; once a second the runtime learns the measured rate.
    void presented(std::chrono::steady_clock::time_point now);

    // Ticks are the turns of the loop, frames those the game ran: they differ by the ticks spent
    // paused, which run no frame. Input scripts, screenshots and the last frame asked for count
    // ticks (what the devices and the window see); the trace counts frames, so a pause leaves it
    // as it was.
    long long tick() const { return tick_; }
    bool last_paused() const { return paused_; }
    long long frame() const { return frame_; }  // frames run
    long long shown() const { return shown_; }  // the last frame's number in the trace
    int exit_code() const { return exit_code_; }  // 1 once a screenshot could not be written
    const FrameStats& stats() const { return stats_; }

private:
    LoopSetup s_;
    FrameStats stats_;
    std::vector<bw::InputEvent> events_;
    long long tick_ = 0, frame_ = 0, shown_ = 0;
    bool paused_ = false;
    int exit_code_ = 0;
    std::chrono::steady_clock::time_point fps_t0_{};
    long long fps_frames_ = 0;
};

}  // namespace app
