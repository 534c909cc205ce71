// 2,000 instances that move and test overlap against one proxy every frame: the runtime's
// share of a frame (handlers, motion, collision; drawing off). Prints mean and worst.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "runtime/api.h"
#include "runtime/assets.h"

namespace {
int g_hits = 0;
class bench_proxy : public bw::Instance {
public:
    void on_draw() override {}
};
class bench_mover : public bw::Instance {
public:
    // One overlap test per mover per frame, so 600 frames of 2000 movers can count at most
    // 1,200,000 hits.
    void on_step() override {
        if (bw::place_meeting(*this, x, y, bw::type_id<bench_proxy>())) ++g_hits;
    }
    // A mover that leaves goes back to the proxy's own position, so the load does not thin out as
    // the run goes on.
    void on_outside_room() override { x = 320; y = 240; }
    void on_draw() override {}
};
}  // namespace

BW_REGISTER(bench_proxy, bw::Instance) {}
BW_REGISTER(bench_mover, bw::Instance) {}
// Initialised before main runs, so the room is registered by the time the runtime starts.
static const bool rooms = bw::register_room(0, {.name = "bench_room", .placed = {}});

int main() {
    bw::gfx::Sprite s;
    s.name = "bench_box";
    s.width = s.height = 8;
    // The origin is the middle of the 8x8 box, so rotated movers turn about their centre.
    s.xorigin = s.yorigin = 4;
    s.frames.emplace_back(8, 8, 0xFFFFFFFFu);
    s.compute_bbox_from_alpha();
    int spr = bw::Assets::get().add_sprite(std::move(s));
    bw::rt().start();
    auto* proxy = bw::instance_create<bench_proxy>(320, 240);
    proxy->sprite_index = spr;
    proxy->image_xscale = 3;
    // The remainders spread the movers without random numbers, so each run starts alike: i = 700
    // gives position (60, 100), angle 70 and motion_set(340, 2).
    for (int i = 0; i < 2000; ++i) {
        auto* m = bw::instance_create<bench_mover>(i % 640, (i * 7) % 480);
        m->sprite_index = spr;
        m->image_angle = i % 90;
        m->motion_set(i * 37 % 360, 1 + i % 3);
    }
    std::vector<double> ms;
    for (int f = 0; f < 600; ++f) {
        bw::rt().set_draw_enabled(false);
        auto t0 = std::chrono::steady_clock::now();
        bw::rt().run_frame({});
        ms.push_back(bw::rt().last_cost().step_ms);
        (void)t0;
    }
    double sum = 0;
    for (double v : ms) sum += v;
    // Sorted for the report: of 600 values, index 594 is the p99 and the last is the worst.
    std::sort(ms.begin(), ms.end());
    std::printf("runtime frame (2000 movers + overlap): mean %.3f ms, p99 %.3f ms, worst %.3f ms, hits %d\n",
                sum / double(ms.size()), ms[ms.size() * 99 / 100], ms.back(), g_hits);
}
