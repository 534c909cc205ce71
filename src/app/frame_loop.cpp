#include "app/frame_loop.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <sys/resource.h>

#include "base/output_file.h"
#include "boss/practice.h"
#include "core/pause.h"
#include "core/replay.h"
#include "core/screenshot.h"
#include "gfx/image.h"
#include "runtime/files.h"
#include "runtime/runtime.h"
#include "runtime/text_console.h"

namespace app {

namespace {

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

// The frame's line of the trace: its number, room, instance count and every key the game added.
std::string trace_line(const bw::Runtime& rt, long long shown) {
    const bw::RoomDef* def = rt.room_def(rt.frame_room());
    std::string line = "{\"frame\":" + std::to_string(shown) + ",\"room\":\"" + json_escape(def ? def->name : "") +
                       "\",\"instances\":" + std::to_string(rt.count_all());
    for (const auto& [k, get] : rt.trace_keys()) line += ",\"" + json_escape(k) + "\":" + json_value(get());
    return line + "}\n";
}

// CPU time of the calling thread, ms: unlike the wall clock it leaves out the time the thread
// waited for a core, so frame costs stay comparable on a busy machine.
double thread_cpu_ms() {
    timespec ts{};
#ifdef __EMSCRIPTEN__
    clock_gettime(CLOCK_MONOTONIC, &ts);  // the page's one thread: its wall clock
#else
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
#endif
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Page faults of the calling thread so far (first touches of memory the kernel must map).
long thread_faults() {
#ifdef __EMSCRIPTEN__
    return 0;
#else
    struct rusage ru {};
    getrusage(RUSAGE_THREAD, &ru);
    return ru.ru_minflt + ru.ru_majflt;
#endif
}

bw::value turn_now(const bw::Runtime& rt) {  // the battle adds its trace keys once it starts
    for (const auto& [k, get] : rt.trace_keys())
        if (k == "turn") return get();
    return bw::value(-1.0);
}

std::string format(const char* fmt, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

std::string mean_line(const char* what, std::vector<double> v) {
    if (v.empty()) return "";
    double sum = 0;
    for (double x : v) sum += x;
    std::sort(v.begin(), v.end());
    const double p99 = v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
    return format("%s: mean %.3f ms, p99 %.3f ms, max %.3f ms (%zu frames)\n", what, sum / double(v.size()), p99,
                  v.back(), v.size());
}

// Median, p99 and worst of one cost a frame, and the five worst frames with their turn.
std::string worst_lines(const char* what, const std::vector<double>& cost, const std::vector<bw::value>& turn) {
    if (cost.empty()) return "";
    std::vector<double> v = cost;
    std::sort(v.begin(), v.end());
    const double p99 = v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
    std::string out = format("%s: median %.3f ms, p99 %.3f ms, max %.3f ms\n", what, v[v.size() / 2], p99, v.back());
    std::vector<size_t> order(cost.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    const size_t k = std::min<size_t>(5, order.size());
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(k), order.end(),
                      [&](size_t a, size_t b) { return cost[a] > cost[b]; });
    out += format("worst frames (%s):", what);
    for (size_t i = 0; i < k; ++i)
        out += format(" %zu (%.3f ms, turn %s)", order[i] + 1, cost[order[i]], turn[order[i]].to_string().c_str());
    return out + "\n";
}

}  // namespace

void FrameStats::reserve(size_t frames) {
    step_.reserve(frames);
    draw_.reserve(frames);
    cpu_.reserve(frames);
    turn_.reserve(frames);
    faults_.reserve(frames);
}

void FrameStats::add(double step_ms, double draw_ms, double cpu_ms, bw::value turn, bool rasterised, long faults) {
    faults_.push_back(faults);
    step_.push_back(step_ms);
    draw_.push_back(draw_ms);
    cpu_.push_back(cpu_ms);
    turn_.push_back(std::move(turn));
    rasterised_ += rasterised;
}

std::string FrameStats::report() const {
    std::string out = mean_line("step", step_) + mean_line("draw", draw_);
    std::vector<double> whole(step_.size());
    for (size_t i = 0; i < step_.size(); ++i) whole[i] = step_[i] + draw_[i];
    out += worst_lines("frame", whole, turn_);
    out += worst_lines("frame CPU", cpu_, turn_);
    out += format("rasterised: %lld of %zu frames\n", rasterised_, step_.size());
#ifndef __EMSCRIPTEN__
    // Frame 1 brings the game up; the faults after it are what playing costs.
    long after = 0;
    for (size_t i = 1; i < faults_.size(); ++i) after += faults_[i];
    out += format("page faults: %ld in frame 1, %ld after it; most in a frame:", faults_.empty() ? 0L : faults_[0], after);
    std::vector<size_t> order(faults_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    const size_t k = std::min<size_t>(5, order.size());
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(k), order.end(),
                      [&](size_t a, size_t b) { return faults_[a] > faults_[b]; });
    for (size_t i = 0; i < k; ++i) out += format(" %zu (%ld)", order[i] + 1, faults_[order[i]]);
    out += "\n";
#endif
    out += format("start-up: %.1f ms to the end of frame 1\n", startup_ms_);
#ifndef __EMSCRIPTEN__
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    out += format("peak RSS: %.1f MB\n", double(ru.ru_maxrss) / 1024.0);
#endif
    return out;
}

FrameLoop::FrameLoop(LoopSetup setup) : s_(std::move(setup)) {
    screenshot = [](long long, const std::string& where, std::string& why) {
        return bw::gfx::save_png(where, bw::rt().game_image(), &why);
    };
    // Reserved before the first frame: records that grow on the way move the heap under the game.
    if (s_.stats) stats_.reserve(size_t(s_.frames > 0 ? std::min(s_.frames, 1LL << 20) : 1LL << 16));
}

bool FrameLoop::run_one() {
    bw::Runtime& rt = bw::rt();
    if (!rt.running()) return false;
    ++tick_;
    events_.clear();
    if (s_.script)
        if (auto it = s_.script->find(int(tick_)); it != s_.script->end()) events_ = it->second;
    if (poll) poll(events_);
    paused_ = Game_IsPaused();
    if (!paused_) ++frame_;
    if (s_.console) s_.console->set_frame(frame_);
    // Frames nobody sees run their draw handlers without rasterising (a playback's screenshots
    // count its recording's frames).
    long long pre_offset = 0;
    if (s_.replay) Practice_TraceFrameOffset(pre_offset);
    rt.set_rasterise(s_.rasterise_all || s_.screenshots.count(tick_ + pre_offset));
    const double cpu0 = s_.stats ? thread_cpu_ms() : 0;
    const long faults0 = s_.stats ? thread_faults() : 0;
    rt.run_frame(events_);
    Screenshot_TakePending();  // F12, once the frame is finished
    if (s_.stats && !paused_) {
        const bw::FrameCost& c = rt.last_cost();
        stats_.add(c.step_ms, c.draw_ms, thread_cpu_ms() - cpu0, turn_now(rt), c.rasterised, thread_faults() - faults0);
    }
    if (tick_ == 1)
        stats_.set_startup_ms(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s_.started).count());

    if (after_frame) after_frame(rt);
    if (paused_) {
        if (paused_tick) paused_tick(rt);
    } else if (sound) {
        sound(rt);
    } else {
        rt.mixer().advance(800);
    }

    // A playback numbers its frames as the run that made it did, from its first battle frame on,
    // and traces the frames it replays: none past the recording, nor the one that ends the game.
    long long off = 0;
    bool traced = !paused_;
    if (s_.replay) {
        traced = Practice_TraceFrameOffset(off) && traced;
        if (!rt.running() || frame_ + off >= s_.replay->start_frame + Replay_Frames(*s_.replay)) traced = false;
    }
    shown_ = frame_ + off;
    const long long shown_tick = tick_ + off;
    if (s_.trace && s_.trace->is_open() && traced) s_.trace->write(trace_line(rt, shown_));
    auto range = s_.screenshots.equal_range(shown_tick);
    for (auto it = range.first; it != range.second; ++it) {
        std::string why;
        if (!screenshot(shown_tick, it->second, why)) {
            std::fprintf(stderr, "bramblewick: screenshot %s: %s\n", it->second.c_str(), why.c_str());
            exit_code_ = 1;
        }
    }
    return rt.running() && !(s_.frames > 0 && shown_tick >= s_.frames);
}

void FrameLoop::presented(std::chrono::steady_clock::time_point now) {
    if (fps_frames_ == 0 && fps_t0_ == std::chrono::steady_clock::time_point{}) fps_t0_ = now;
    ++fps_frames_;
    const double secs = std::chrono::duration<double>(now - fps_t0_).count();
    if (secs >= 1.0) {
        bw::rt().set_fps_measured(double(fps_frames_) / secs);
        fps_frames_ = 0;
        fps_t0_ = now;
    }
}

}  // namespace app
