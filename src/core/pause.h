#pragma once
// The pause: a small panel over the frozen, dimmed game (Resume, Settings, Quit to title). While
// it is open no frame of the game runs: the frame count, the trace, replays and the mixer stand
// still, so a run is the same with or without pauses.

// Opens the pause panel where a pause is possible now (a game is running, no other panel is up,
// the settings screen is not open). True when the game is paused after the call.
bool Game_RequestPause();
// True while the pause panel is open.
bool Game_IsPaused();
// Closes the panel; the next frame is the game's again.
void Game_Resume();

// The controller's keys that ask for a pause this frame: P (when no input uses it), Start on a
// pad (when no input uses it), and Escape let go before it was held long enough to quit.
bool Pause_KeyAsked(int escape_held_before, int escape_quit_frames);

// The panel's white frame on the screen as drawn last (its page decides its size).
struct PauseBox { double x1 = 0, y1 = 0, x2 = 0, y2 = 0; };
PauseBox Pause_PanelBox();
