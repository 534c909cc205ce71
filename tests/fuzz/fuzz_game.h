#pragma once
// For fuzz targets that need the game running: one start, in a private work folder, so that
// whatever an input makes the game write lands there.
#include <cstdlib>
#include <string>

#include "runtime/api.h"
#include "runtime/files.h"

namespace bw_fuzz {

inline void start_game_once() {
    static bool started = false;
    if (started) return;
    started = true;
    char dir[] = "/tmp/bw_fuzz_XXXXXX";
    if (::mkdtemp(dir)) bw::set_work_dir(dir);
    bw::reset_runtime();
    bw::rt().start();
    bw::rt().run_frame({});
}

}  // namespace bw_fuzz
