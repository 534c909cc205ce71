/*
 * Runs music in numbered slots, tying each slot to a mixer handle, a sound id and a loop window
 * kept in parallel arrays. The pause, resume, volume, pitch and stop calls turn the slot number
 * into an index and then into a live handle, and answer 0 without changing anything when either
 * lookup fails. A loop window takes effect only while BGM_Step runs every frame, because that is
 * where the position is compared and moved back.
 */
#include "presentation/bgm.h"

#include <cmath>

#include "audio/mixer.h"
#include "runtime/runtime.h"
#include "runtime/scripts.h"

std::array<double, BGM_SLOT_COUNT> _bgm_id = {-1, -1, -1, -1, -1, -1};
std::array<double, BGM_SLOT_COUNT> _bgm_audio = {-1, -1, -1, -1, -1, -1};
std::array<double, BGM_SLOT_COUNT> _bgm_loop_start = {-1, -1, -1, -1, -1, -1};
std::array<double, BGM_SLOT_COUNT> _bgm_loop_end = {-1, -1, -1, -1, -1, -1};

namespace {

bw::audio::Mixer& mixer() { return bw::rt().mixer(); }

// The slot index, or -1 when the number names no slot.
int slot_of(double slot) {
    // The negated range test also turns away NaN, which fails both comparisons; 2.5 is in range
    // but fails the floor test.
    if (!(slot >= 0 && slot < BGM_SLOT_COUNT) || slot != std::floor(slot)) return -1;
    return int(slot);
}

// The slot's handle when its instance is still alive; -1 otherwise.
int live_handle(int s) {
    if (s < 0) return -1;
    const double h = _bgm_id[size_t(s)];
    // A slot keeps its handle after the music ends, so the mixer has to be asked each time whether
    // it still plays.
    if (!bw::audio::Mixer::is_handle(int(h)) || !mixer().is_playing(int(h))) return -1;
    return int(h);
}

}  // namespace

// Clears the arrays without calling the mixer, so an instance still playing can no longer be
// reached through its slot.
int BGM_Init() {
    _bgm_id.fill(-1);
    _bgm_audio.fill(-1);
    _bgm_loop_start.fill(-1);
    _bgm_loop_end.fill(-1);
    return 1;
}

int BGM_IsSlotValid(double slot) { return slot_of(slot) >= 0 ? 1 : 0; }

int BGM_GetID(double slot) {
    const int s = slot_of(slot);
    return s < 0 ? -1 : int(_bgm_id[size_t(s)]);
}

int BGM_GetAudio(double slot) {
    const int s = slot_of(slot);
    return s < 0 ? -1 : int(_bgm_audio[size_t(s)]);
}

int BGM_IsPlaying(double slot) { return live_handle(slot_of(slot)) >= 0 ? 1 : 0; }

int BGM_IsPaused(double slot) {
    const int h = live_handle(slot_of(slot));
    return h >= 0 && mixer().is_paused(h) ? 1 : 0;
}

int BGM_Play(double slot, const bw::value& sound, bool loop, double loop_start, double loop_end) {
    const int s = slot_of(slot);
    if (s < 0) return 0;
    int id = -1;
    if (sound.is_string()) id = mixer().sound_id(sound.str());
    else if (sound.num() >= 0 && sound.num() < bw::audio::kFirstHandle && sound.num() == std::floor(sound.num()))
        id = int(sound.num());
    // The sound is checked before the old music is stopped, so an unknown one answers 0 and leaves
    // the slot playing as it was.
    if (id < 0 || !mixer().sound(id)) return 0;
    if (const int h = live_handle(s); h >= 0) mixer().stop(h);
    _bgm_audio[size_t(s)] = id;
    _bgm_id[size_t(s)] = mixer().play(id, 1, loop);
    _bgm_loop_start[size_t(s)] = loop_start;
    _bgm_loop_end[size_t(s)] = loop_end;
    return 1;
}

int BGM_Pause(double slot) {
    const int h = live_handle(slot_of(slot));
    if (h < 0 || mixer().is_paused(h)) return 0;
    mixer().pause(h);
    return 1;
}

int BGM_Resume(double slot) {
    const int h = live_handle(slot_of(slot));
    if (h < 0 || !mixer().is_paused(h)) return 0;
    mixer().resume(h);
    return 1;
}

int BGM_SetVolume(double slot, double volume, double time) {
    const int h = live_handle(slot_of(slot));
    if (h < 0 || !(volume >= 0) || !std::isfinite(volume)) return 0;
    // A fade of 30 frames becomes 500 ms; a zero, negative or non-finite time becomes 0 ms.
    const double ms = time > 0 && std::isfinite(time) ? BGM_FramesToMs(time) : 0;
    mixer().set_gain(h, volume, ms);
    return 1;
}

int BGM_SetPitch(double slot, double pitch) {
    const int h = live_handle(slot_of(slot));
    if (h < 0 || !std::isfinite(pitch)) return 0;
    mixer().set_pitch(h, pitch);
    return 1;
}

int BGM_Stop(double slot) {
    const int h = live_handle(slot_of(slot));
    if (h < 0) return 0;
    mixer().stop(h);
    return 1;
}

int BGM_Step() {
    for (int s = 0; s < BGM_SLOT_COUNT; ++s) {
        const int h = live_handle(s);
        const double start = _bgm_loop_start[size_t(s)], end = _bgm_loop_end[size_t(s)];
        // Both ends must be 0 or more, so the default of -1 turns the window off.
        if (h < 0 || !(start >= 0) || !(end >= 0)) continue;
        // The check runs once a frame, so the position has usually run past the end a little;
        // carrying that overshoot keeps the beat where it would have been.
        const double p = mixer().get_position(h);
        // With a window from 10 to 64, a position of 64.02 moves to 10.02.
        if (p >= end) mixer().set_position(h, start + (p - end));
    }
    return 1;
}

BW_SCRIPT(BGM_Init);
BW_SCRIPT(BGM_IsSlotValid);
BW_SCRIPT(BGM_GetID);
BW_SCRIPT(BGM_GetAudio);
BW_SCRIPT(BGM_IsPlaying);
BW_SCRIPT(BGM_IsPaused);
// The sound argument is passed on whole so that a name stays a string; a missing one becomes -1,
// which BGM_Play refuses.
BW_SCRIPT_FN(BGM_Play, [](std::span<const bw::value> a) -> bw::value {
    auto arg = [&](size_t i, double def) { return i < a.size() ? a[i].num() : def; };
    return BGM_Play(arg(0, -1), a.size() > 1 ? a[1] : bw::value(-1), arg(2, 1) > 0.5, arg(3, -1), arg(4, -1));
});
BW_SCRIPT(BGM_Pause);
BW_SCRIPT(BGM_Resume);
BW_SCRIPT(BGM_SetVolume);
BW_SCRIPT(BGM_SetPitch);
BW_SCRIPT(BGM_Stop);
BW_SCRIPT(BGM_Step);
