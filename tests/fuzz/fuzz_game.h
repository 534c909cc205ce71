#pragma once
// For fuzz targets that need the game running: one start, in a private work folder, so that
// whatever an input makes the game write lands there.
#include <cstdlib>
#include <string>

#include "runtime/api.h"
#include "runtime/files.h"

namespace bw_fuzz {

inline void start_game() {
    bw::reset_runtime();
    bw::rt().start();
    bw::rt().run_frame({});
}

inline void start_game_once() {
    static bool started = false;
    if (started) return;
    started = true;
    char dir[] = "/tmp/bw_fuzz_XXXXXX";
    if (::mkdtemp(dir)) bw::set_work_dir(dir);
    start_game();
}

// For targets whose input moves the game on (keys): every input starts from the same fresh game,
// so that a finding replays alone and the corpus run sees each input as it was found.
inline void start_game_afresh() {
    static bool started = false;
    if (started) start_game();
    else start_game_once();
    started = true;
}

}  // namespace bw_fuzz
