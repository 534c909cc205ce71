#pragma once
// The run a replay is being recorded from or played back into, beyond its seven inputs: the
// actions taken in it (developer mode and its speed keys, console lines), the language it ran
// in, and checksums of the game's state every kReplayCheckEvery recorded frames.
//
// Frames are counted as the demo module counts them: during the frame that records (or plays)
// recorded frame n, the counter stands at n.
#include <cstdint>
#include <string>

#include "core/replay.h"

// Recording: actions and checks start empty; the language is the one loaded now.
void ReplayRun_StartRecording();
// Moves what was recorded (actions, checks, language) into `into` and stops recording.
void ReplayRun_TakeRecording(Replay& into);
bool ReplayRun_Recording();
// Playing back: the recorded actions happen at their frames instead of the player's.
void ReplayRun_StartPlayback(const Replay& r);
bool ReplayRun_Playing();
// Ends recording or playback (what was recorded is dropped).
void ReplayRun_Stop();
// Every start of the game: nothing recorded or played, and the language is the player's again.
void ReplayRun_Reset();

// The battle's developer keys (read straight from the keyboard): while recording a press is
// kept as an action; during a playback only the recorded presses count.
bool ReplayRun_KeyPressed(int key);
// Runs in place of Console_Step: typed lines are recorded, and during a playback the recorded
// lines run at their frames while typed ones wait for the playback to end.
void ReplayRun_ConsoleStep();
// Called once a frame, before the frame's inputs are recorded or played: after every
// kReplayCheckEvery recorded frames the state checksum is kept, or compared with the
// recording's. False when a playback left its recording; `frames` then holds the recorded
// frames the differing checkpoint covers. Instances of `skip_type` are left out.
bool ReplayRun_Checkpoint(int skip_type, long long& frames);

// The game's state as one number: the random generator, the fight's globals and HP, and what
// every instance of the room shows (type, place, look, motion, timers). Persistent instances
// (the controller, services, demo objects, the touch overlay) are left out: a playback has its
// own. Positions count to 1/4096 of a pixel, so builds whose maths differ in the last bit agree.
uint32_t Replay_StateChecksum(int skip_type);

// Playback in the recorded language, whatever the player chose; Restore brings back the one
// loaded before (nothing when none was replaced). False when the game lacks that language.
bool ReplayRun_UseLanguage(const std::string& folder);
void ReplayRun_RestoreLanguage();
// The folder of the language in force: the one last loaded, else the player's setting.
std::string ReplayRun_Language();
