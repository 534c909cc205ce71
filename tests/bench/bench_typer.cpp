// Benchmark, run by hand (not a test): the end-step cost of a typer that has already typed N glyphs
// and keeps typing one character a frame with a colour override on. It should not grow with N.
//   cd build && ./tests/bench_typer [N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "presentation/typer.h"
#include "runtime/api.h"

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
    bw::reset_runtime();
    bw::rt().start();
    bw::rt().run_frame({});
    text_typer* t = bw::instance_create<text_typer>(0, 0, 0);
    t->text = "{instant true}" + std::string(size_t(n), 'A') + "{instant false}" + std::string(100000, 'B');
    t->override_color_text_enabled = 1;
    t->on_user(TEXT_TYPER_EVENT_TYPE_NOW);
    for (int i = 0; i < 10; ++i) bw::rt().run_frame({});
    const int id = t->id;
    double worst = 0, sum = 0;
    const int frames = 200;
    for (int i = 0; i < frames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (auto* tt = bw::as<text_typer>(bw::rt().find(id))) tt->on_end_step();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        sum += ms;
        if (ms > worst) worst = ms;
    }
    std::printf("typed %d glyphs: typer end step mean %.4f ms, max %.4f ms (%d frames)\n", n, sum / frames, worst, frames);
    return 0;
}
