#pragma once
// Music slots: six numbered slots so callers can pause, fade and stop a piece by slot, with
// an optional loop window enforced once per frame by BGM_Step.
#include <array>

#include "runtime/value.h"

inline constexpr int BGM_SLOT_COUNT = 6;

// Per slot: the playing instance's handle, the sound last started, the loop window in seconds
// of track position (-1 = none).
extern std::array<double, BGM_SLOT_COUNT> _bgm_id;
extern std::array<double, BGM_SLOT_COUNT> _bgm_audio;
extern std::array<double, BGM_SLOT_COUNT> _bgm_loop_start;
extern std::array<double, BGM_SLOT_COUNT> _bgm_loop_end;

int BGM_Init();
int BGM_IsSlotValid(double slot);
int BGM_GetID(double slot);
int BGM_GetAudio(double slot);
int BGM_IsPlaying(double slot);
int BGM_IsPaused(double slot);
// `sound` is a sound id or a sound's name.
int BGM_Play(double slot, const bw::value& sound, bool loop = true, double loop_start = -1, double loop_end = -1);
int BGM_Pause(double slot);
int BGM_Resume(double slot);
// `time` is in frames; the mixer ramps over the same span in milliseconds.
int BGM_SetVolume(double slot, double volume, double time = 0);
int BGM_SetPitch(double slot, double pitch);
int BGM_Stop(double slot);
int BGM_Step();

// Frames at 60 per second to milliseconds.
inline constexpr double BGM_FramesToMs(double frames) { return frames * 1000.0 / 60.0; }
