/*
 * Keeps what a run adds to the demo module's inputs in one static state that is idle, recording or
 * playing. While recording, key presses and console lines pass through note(), which stamps them
 * with the demo object's frame counter, and checkpoints gather checksums; taking the recording
 * moves both lists into a Replay. Playback loads the same lists, lets actions happen when the
 * counter reaches their frame and compares the checksums. The language swapped out for a playback
 * is held apart from that state, so starting or stopping a run does not lose it.
 */
#include "core/replay_run.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/demo.h"
#include "core/fight_globals.h"
#include "core/game_settings.h"
#include "core/player.h"
#include "presentation/console.h"
#include "presentation/lang.h"
#include "runtime/api.h"
#include "runtime/buffer.h"
#include "runtime/random.h"

namespace {

enum class Mode { Idle, Recording, Playing };

struct RunState {
    Mode mode = Mode::Idle;
    std::vector<ReplayAction> actions;
    // Same length as `actions`, since take() and the console step index both with one i.
    std::vector<bool> done;      // playback: which recorded actions have happened
    size_t action_bytes = 0;     // recording: the size of the action lines so far
    std::vector<uint32_t> checks;
    std::string language;
    long long last_checked = 0;  // the recorded frame count the last checkpoint was taken at
};

RunState& run() {
    static RunState s;
    return s;
}

std::string& replaced_language() {
    static std::string s;
    return s;
}

// Recorded frames so far in this frame (see the header).
long long frame_now() {
    // 0 means neither demo object exists: note() raises it to 1, the first valid frame, and the
    // checkpoint ignores it.
    if (const demo_recorder* r = bw::instance_first<demo_recorder>()) return (long long)r->_frame_number;
    if (const demo_player* p = bw::instance_first<demo_player>()) return (long long)p->_frame_current;
    return 0;
}

void note(const std::string& what) {
    RunState& s = run();
    const ReplayAction a{std::max(1LL, frame_now()), what};
    // The extra byte is the line's end: "action 120 dev" is 14 characters and counts as 15.
    const size_t bytes = Replay_ActionLine(a).size() + 1;
    // A flood of console lines would make a file past what the game reads: the rest is dropped,
    // and a playback then leaves its recording where they mattered (told at that checkpoint).
    if (s.action_bytes + bytes > kReplayMaxActionBytes || a.what.size() > kReplayActionLineMax) return;
    s.action_bytes += bytes;
    s.actions.push_back(a);
}

// The recorded action `what` at this frame, not yet played; marks it played.
bool take(const std::string& what) {
    RunState& s = run();
    const long long f = frame_now();
    // Frame order lets the scan stop at the first later action. One call spends one match, so two
    // "faster" at the same frame need two calls, and a key action whose frame has passed is not
    // made up for.
    for (size_t i = 0; i < s.actions.size() && s.actions[i].frame <= f; ++i)
        if (!s.done[i] && s.actions[i].frame == f && s.actions[i].what == what) {
            s.done[i] = true;
            return true;
        }
    return false;
}

// Null for a key that is not recorded: it still works while recording, but reads as not pressed
// during a playback.
const char* key_action(int key) {
    switch (key) {
    case 'B': return "dev";
    case 'J': return "faster";
    case 'K': return "slower";
    default: return nullptr;
    }
}

void put_q(bw::byte_buffer& b, double v) {
    // NaN and the infinities as three fixed values; the rest to 1/4096, clamped far out.
    if (std::isnan(v)) return b.write_u32(0x7FC00000u);
    const double c = std::clamp(v, -1e12, 1e12);
    // 1.5 becomes 6144. The clamp keeps the product near 4.1e15 at most, well inside 64 bits, so
    // the rounding cannot overflow.
    const long long q = std::llround(c * 4096.0);
    b.write_u32(uint32_t(uint64_t(q)));
    b.write_u32(uint32_t(uint64_t(q) >> 32));
}

void load_language(int id) {
    Lang_ClearString();
    Lang_LoadString(id);
    Lang_LoadSprite(id);
    Lang_LoadFont(id);
}

}  // namespace

void ReplayRun_StartRecording() {
    RunState& s = run();
    s = RunState{};
    s.mode = Mode::Recording;
    s.language = ReplayRun_Language();
}

void ReplayRun_TakeRecording(Replay& into) {
    RunState& s = run();
    into.actions = std::move(s.actions);
    into.checks = std::move(s.checks);
    into.check_every = kReplayCheckEvery;
    into.language = s.language;
    s = RunState{};
}

bool ReplayRun_Recording() { return run().mode == Mode::Recording; }

void ReplayRun_StartPlayback(const Replay& r) {
    RunState& s = run();
    s = RunState{};
    s.mode = Mode::Playing;
    s.actions = r.actions;
    s.done.assign(s.actions.size(), false);
    s.checks = r.checks;
    s.language = r.language;
}

bool ReplayRun_Playing() { return run().mode == Mode::Playing; }

void ReplayRun_Stop() { run() = RunState{}; }

void ReplayRun_Reset() {
    ReplayRun_Stop();
    // Only forgotten, not loaded back: the game start that calls this loads the player's language
    // itself afterwards.
    replaced_language().clear();
}

bool ReplayRun_KeyPressed(int key) {
    const char* what = key_action(key);
    switch (run().mode) {
    case Mode::Playing: return what && take(what);
    case Mode::Recording: {
        const bool pressed = bw::keyboard_check_pressed(key);
        if (pressed && what) note(what);
        return pressed;
    }
    default: return bw::keyboard_check_pressed(key);
    }
}

void ReplayRun_ConsoleStep() {
    RunState& s = run();
    if (s.mode == Mode::Playing) {
        const long long f = frame_now();
        // Unlike key presses, lines from frames already passed are caught up here, in recorded
        // order. Each is marked done before it runs, so it cannot run twice.
        for (size_t i = 0; i < s.actions.size() && s.actions[i].frame <= f; ++i)
            if (!s.done[i] && s.actions[i].what.rfind("console ", 0) == 0) {
                s.done[i] = true;
                Console_RunLine(s.actions[i].what.substr(8));
            }
        return;
    }
    if (s.mode != Mode::Recording) {
        Console_Step();
        return;
    }
    // The count is read once, so lines added while these run wait for the next call.
    for (int n = Console_GetInputNumber(); n > 0; --n) {
        const std::string line = Console_GetInput();
        note("console " + line);
        Console_RunLine(line);
        Console_PopInput();
    }
}

bool ReplayRun_Checkpoint(int skip_type, long long& frames) {
    RunState& s = run();
    const long long f = frame_now();
    // The counter can stand still over several calls; last_checked keeps one checkpoint from being
    // taken twice.
    if (s.mode == Mode::Idle || f <= 0 || f % kReplayCheckEvery != 0 || f == s.last_checked) return true;
    s.last_checked = f;
    const uint32_t sum = Replay_StateChecksum(skip_type);
    // Frame 60 gives index 0, frame 120 index 1.
    const size_t k = size_t(f / kReplayCheckEvery) - 1;
    if (s.mode == Mode::Recording) {
        // Appends only at the matching index, so entry k stands for frame (k + 1) * 60 and never
        // for a later one.
        if (s.checks.size() == k) s.checks.push_back(sum);
        return true;
    }
    // A playback that runs past the last recorded checksum has nothing to differ from and counts
    // as agreeing.
    if (k >= s.checks.size() || s.checks[k] == sum) return true;
    frames = f;
    return false;
}

uint32_t Replay_StateChecksum(int skip_type) {
    bw::byte_buffer b;
    const uint64_t* st = bw::rng().state();
    for (int i = 0; i < 4; ++i) {
        b.write_u32(uint32_t(st[i]));
        b.write_u32(uint32_t(st[i] >> 32));
    }
    for (double v : {dravik, dravikLV, kr, shanghai, nd, debug, Player_GetHp(), Player_GetHpMax()}) put_q(b, v);
    // The CRC depends on byte order, so the instances must be visited in the same order in both
    // runs. Any field added here changes the sums, and replays recorded before would no longer
    // match.
    bw::rt().each_all([&](bw::Instance* i) {
        if (i->persistent || i->object_index == skip_type) return;
        b.write_u32(uint32_t(i->object_index));
        for (double v : {i->x, i->y, i->depth, i->image_xscale, i->image_yscale, i->image_angle, i->image_alpha,
                         i->speed(), i->direction(), i->gravity})
            put_q(b, v);
        b.write_u8(i->visible ? 1 : 0);
        for (int a : i->alarm) b.write_u32(uint32_t(a));
    });
    return Replay_Crc32(b.data(), b.size());
}

bool ReplayRun_UseLanguage(const std::string& folder) {
    const int id = Lang_GetID(folder);
    if (id < 0) return false;
    const std::string now = ReplayRun_Language();
    if (now == folder) return true;
    // Only the first language replaced is kept, so several playbacks in a row still lead back to
    // the player's own.
    if (replaced_language().empty()) replaced_language() = now;
    load_language(id);
    return true;
}

void ReplayRun_RestoreLanguage() {
    std::string& before = replaced_language();
    if (before.empty()) return;
    const int id = Lang_GetID(before);
    // Cleared only after the id is looked up, because `before` refers to the stored string itself.
    before.clear();
    if (id >= 0 && id != Lang_GetID(ReplayRun_Language())) load_language(id);
}

std::string ReplayRun_Language() {
    if (!Lang_GetLoaded().empty()) return Lang_GetLoaded();
    return Lang_GetName(Settings_LanguageIndex(), "chinese");
}
