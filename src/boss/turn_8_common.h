#pragma once
// Small helpers the three final-turn objects share: sounds by name, the music lock, covers,
// boss bones, tweens in the timeline's shorthand and the screen pieces they reach.
#include <functional>
#include <string>

#include "runtime/angles.h"
#include "runtime/object.h"

class hei;
class vesk_bone;
class battle_soul;
class camera;

namespace final_turn {

void set_gain(const char* name, double gain, double ms = 0);
// Starts `track` once at gain 0 (when `from_silence`), then fades it to 1 over a second.
double start_track(const char* track, bool from_silence);
// Keeps the track at (time - t0) / 60 s; drift under 0.2 s is left alone.
void music_lock(double bgm, double time, double t0);

// Trace keys for headless runs: "final_phase" (0, 1, 2 for the running object of the chain, -1
// when none runs) and "final_time", its counter. Added once, by the first final-turn object.
void add_trace_keys();


// A cover (`hei`) that stays until removed.
hei* cover(double depth, double frame, double alpha);
void each_cover(const std::function<void(hei*)>& fn);

// Destroys every instance of the named type (silently nothing when the type is missing).
void destroy_all(const char* type_name);
bw::Instance* spawn(const char* type_name, double x, double y, double depth);


// Heal of the final turn: 50, 35 or 20 HP by difficulty.
void heal();
camera* cam();
void set_buttons_alpha(double a);
void move_status_line(double dy);
void set_leg_x(double x);
// The board as a phase leaves it, with no resize of the turn's start still running.
void board_now(double up, double down, double left, double right, double y, double frame_alpha);
void set_gauge_depth(double depth);
double dsin(double deg);
double dcos(double deg);

}  // namespace final_turn

// Seconds into the track of the first instance of the named final-turn type; -1 when it plays none.
double Vesk_DebugTrackPosition(const std::string& type);
