#pragma once
// Practice: any attack of the fight on its own, set up as the full fight has it at that point,
// and replays of practice runs and fights. `practice_run` holds the chosen attack while it is
// played or watched; `battle_session`, placed in the battle room, records every
// battle, sets practice attacks up, notices when one ends and hands over to the result panel.
#include <map>
#include <string>
#include <utility>

#include "core/replay.h"
#include "gfx/image.h"
#include "runtime/object.h"

// The practice entries: 0 the opening, 1..7 the attack turns, 8 the final turn from its start,
// 9 its sea phase, 10 its last phase.
inline constexpr int kPracticeEntries = 11;
// Short names for replay file names ("opening", "turn3", "final", "sea", "last").
std::string Practice_EntryTag(int entry);
// Localization key of an entry's name on the practice list.
std::string Practice_EntryKey(int entry);

struct PracticeResult {
    bool survived = false;
    long long frames = 0;
    long long hits = 0;
    double kr_lost = 0;
    // Survived beats broken; then fewer hits, less KR, and for broken runs more frames.
    bool better_than(const PracticeResult& o) const;
};

// The practice run being played or watched. It lives outside the instances so that a playback
// counts the same instances as the run that made it; a restart of the game ends it.
struct practice_run {
    double entry = 0, difficulty = 0;   // entry -1: a watched fight
    double saved_nd = 0;         // the difficulty the title chose, given back when practice is left
    double watching = 0;         // 1: playing `replay` back instead of recording
    double exit_when_done = 0;   // 1: a command-line playback ends the game when the run ends
    double show_result = 0;      // 1: the practice room opens on the result panel
    double ran_out = 0;          // 1: the watched recording ran out before its run ended; 2: it left
                                 // its recording (a checkpoint differed)
    Replay replay;               // the run being watched, or the last one recorded
    PracticeResult result;
    bool has_replay = false;
    bw::gfx::Image freeze;       // the battle screen as it was when the run ended
};
// The run while practice is active, else null.
practice_run* Practice_Run();

// Starts practising `entry` at `difficulty` (0..2) in the battle room.
void Practice_Begin(int entry, int difficulty);
// Plays `r` back in the battle room, in its recorded language; with `exit_when_done` the game
// ends with the run. False, with the reason in `why`, when it cannot be played here.
bool Practice_Watch(const Replay& r, bool exit_when_done, std::string* why = nullptr);
// Leaves practice: the title's difficulty returns and `practice_run` goes.
void Practice_Leave();
// The best result of each (entry, difficulty) since the game started; a finished run is noted.
const PracticeResult* Practice_Best(int entry, int difficulty);
void Practice_NoteResult(int entry, int difficulty, const PracticeResult& result);
// A command-line playback that ended differently from its recording; "" when it matched.
const std::string& Practice_PlaybackMismatch();
// Frame numbers of a playback follow the recording: the offset from the loop's frame count, and
// whether the playback has reached the battle yet.
bool Practice_TraceFrameOffset(long long& offset);

class battle_session : public bw::Instance {
public:
    double frames = 0;        // frames in the battle room so far
    double attack_frames = 0; // frames the attack itself has run: the turn, no speech open
    double set_up = 0;        // 1 once the practice set-up of the entry is done
    double ended = 0;
    double start_frame = 0;
    double recording = 0;     // 1: this run is being recorded into a replay
    double hits0 = 0, kr0 = 0;
    double last_hp = 1;       // HP after the last step (at game end the flags are gone)
    std::string mode;         // "practice", "fight" or "watch"

    void on_create() override;
    void on_begin_step() override;
    void on_step() override;
    void on_end_step() override;
    void on_room_end() override;
    void on_game_end() override;
    void on_draw() override {}
    void on_draw_gui() override;

    void soul_broken();

private:
    bool broken_ = false;
    bool saved_ = false;
    bool ran_out_ = false;
    long long left_at_ = 0;      // a playback's frame where its state left the recording's
    PracticeResult end_tally_;   // a watched fight as its recording ended
    void set_up_entry();
    bool attack_over() const;
    bool recording_spent() const;  // a playback past its recording's last frame
    void finish(bool survived);
    void save_fight_replay();
    PracticeResult tally(bool survived) const;
    Replay stop_recording(const PracticeResult& res);
};
