#include "boss/practice.h"

#include <algorithm>
#include <cmath>

#include "battle/battle.h"
#include "battle/battle_board.h"
#include "battle/battle_bullet.h"
#include "battle/battle_enemy.h"
#include "battle/battle_soul.h"
#include "core/fight_globals.h"
#include "boss/battle_vesk.h"
#include "boss/hei.h"
#include "boss/mechanics.h"
#include "boss/turn_8.h"
#include "boss/turn_8_common.h"
#include "boss/turn_kit.h"
#include "boss/vesk_body.h"
#include "core/demo.h"
#include "core/flag.h"
#include "core/input_map.h"
#include "core/item.h"
#include "core/macros.h"
#include "core/player.h"
#include "core/replay_run.h"
#include "presentation/anim.h"
#include "presentation/console.h"
#include "presentation/lang.h"
#include "presentation/message_box.h"
#include "presentation/typer_fonts.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "runtime/assets.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/base64.h"
#include "runtime/random.h"

BW_REGISTER(battle_session, bw::Instance) {
    f.add("frames", &battle_session::frames).add("set_up", &battle_session::set_up);
    f.add("ended", &battle_session::ended).add("recording", &battle_session::recording);
}

namespace {

// The battle frame at which a practice attack takes over from the opening: by then the opening
// has set its board, as it has before any later turn of the full fight.
constexpr double kJumpFrame = 30;
constexpr int kLastPhaseEnd = 5419;  // the last phase ends just before it would record the clear
constexpr int kFirstFinalEntry = 8, kSeaEntry = 9, kLastEntry = 10;

std::map<std::pair<int, int>, PracticeResult>& best_table() {
    static std::map<std::pair<int, int>, PracticeResult> t;
    return t;
}

std::string& mismatch() {
    static std::string m;
    return m;
}

struct TraceOffset {
    bool known = false;
    long long offset = 0;
};
TraceOffset& trace_offset() {
    static TraceOffset t;
    return t;
}

practice_run& run_state() {
    static practice_run r;
    return r;
}

practice_run* run() { return Practice_Run(); }

std::string two_places(double v) {
    const double r = std::round(v * 100) / 100;
    return bw::format_number(r == 0 ? 0 : r);
}

// What a battle sets up, per frame, for comparing a practice attack with the fight: the board,
// the soul, the mechanics' numbers and the objects that came into being since the last frame.
int g_newest_seen = 0;  // instances up to this id are not "created" any more

void add_trace_keys() {
    bw::rt().add_trace_key("board", [] {
        const battle_board* b = Battle_Board();
        if (!b) return bw::value("");
        return bw::value(two_places(b->x) + " " + two_places(b->y) + " " + two_places(b->up) + " " +
                         two_places(b->down) + " " + two_places(b->left) + " " + two_places(b->right));
    });
    bw::rt().add_trace_key("soul", [] {
        const battle_soul* s = Battle_Soul();
        if (!s) return bw::value("");
        const bw::ObjectType* t = bw::TypeRegistry::get().find(s->object_index);
        return bw::value((t ? t->name : "?") + " " + two_places(s->x) + " " + two_places(s->y));
    });
    // The final turn's tracks follow its timeline (the theme's place depends on the player's pace).
    bw::rt().add_trace_key("music", [] {
        const bw::audio::Mixer& m = bw::rt().mixer();
        std::string out;
        for (const char* track : {"spq_2", "spq_3", "spq_4"})
            if (const int id = m.sound_id(track); id >= 0 && m.is_playing(id))
                out += (out.empty() ? "" : " ") + std::string(track) + "@" + two_places(m.get_position(id));
        return bw::value(out);
    });
    bw::rt().add_trace_key("items", [] {
        std::string out;
        for (int slot = 0; slot < int(Item_GetNumber()); ++slot) {
            const bw::ObjectType* t = bw::TypeRegistry::get().find(int(Item_Get(slot)));
            out += (out.empty() ? "" : " ") + (t ? t->name : "?");
        }
        return bw::value(out);
    });
    bw::rt().add_trace_key("kr", [] { return bw::value(kr); });
    bw::rt().add_trace_key("dravik", [] { return bw::value(dravik); });
    bw::rt().add_trace_key("dravikLV", [] { return bw::value(dravikLV); });
    bw::rt().add_trace_key("created", [] {
        // Counted from the battle's first frame on, in every run alike.
        const battle_session* session = bw::instance_first<battle_session>();
        if (!session || session->frames == 0) return bw::value("");
        std::string out;
        int top = g_newest_seen;
        bw::rt().each_all([&](bw::Instance* i) {
            if (i->id <= g_newest_seen) return;
            top = std::max(top, i->id);
            const bw::ObjectType* t = bw::TypeRegistry::get().find(i->object_index);
            // Typed glyphs are many and say nothing; the demo objects differ by design.
            if (!t || t->name == "text_single" || t->name == "demo_recorder" || t->name == "demo_player") return;
            out += (out.empty() ? "" : " ") + t->name;
        });
        g_newest_seen = top;
        return bw::value(out);
    });
}

bool boss_fight() {
    const battle* b = Battle_Instance();
    const int boss = bw::type_id<battle_vesk>();
    return b && std::find(b->_enemy_object.begin(), b->_enemy_object.end(), boss) != b->_enemy_object.end();
}

void soul_broken_handler() {
    if (battle_session* s = bw::instance_first<battle_session>()) s->soul_broken();
}

// What a fight and a practice run share before the battle room is built.
void enter_battle() {
    Practice_SetSoulBrokenHandler(soul_broken_handler);
    Flag_Custom();
    bw::rt().mixer().reset();  // what an earlier run faded or silenced is heard again
    bw::rt().set_game_speed(60);
    if (camera* c = bw::instance_first<camera>()) {
        c->x = c->y = 0;
        c->angle = 0;
        c->scale_x = c->scale_y = 1;
        c->shake_x = c->shake_y = 0;
    }
    Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_ENCOUNTER, 0);
    bw::rt().room_goto(bw::rt().room_find("room_battle"));
}

practice_run* make_run() {
    if (!Practice_IsActive()) {
        run_state() = practice_run{};
        run_state().saved_nd = nd;
        Practice_SetActive(true);
    }
    return &run_state();
}

void fight_music() {
    bw::audio::Mixer& m = bw::rt().mixer();
    if (const int music = m.sound_id("spq"); music >= 0) {
        const int voice = m.play(music, 0, true);
        if (voice >= 0) m.set_gain(voice, 1, 0);
    }
}

// `track` playing at gain 1 as it stands `seconds` into its timeline.
double track_at(const char* track, double seconds) {
    bw::audio::Mixer& m = bw::rt().mixer();
    const int id = m.sound_id(track);
    if (id < 0) return -1;
    m.set_gain(id, 1);
    const int voice = m.play(id, 10, false);
    if (voice >= 0) m.set_position(voice, seconds);
    return voice;
}

void destroy_bonewalls() {
    bw::instance_destroy_all(bw::type_id<battle_bonewall_up>());
    bw::instance_destroy_all(bw::type_id<battle_bonewall_down>());
    bw::instance_destroy_all(bw::type_id<battle_bonewall_left>());
    bw::instance_destroy_all(bw::type_id<battle_bonewall_right>());
}

// What the pendulum phase has left when its frame 2300 hands the sea over: the two covers at
// full black, the dark zoomed board, no bone walls, its track (started at frame 150) 2150
// frames in once this frame's sound is mixed.
void sea_phase(battle_turn_8& t) {
    using namespace final_turn;
    t.b = cover(-50000, 0, 1)->id;
    t.d = cover(-500, 0, 1)->id;
    destroy_bonewalls();
    board_now(56, 56, 65, 65, 240, 0);
    if (battle_soul* s = Battle_Soul()) s->y = 240;
    set_gain("spq", 0);
    t.bgm = track_at("spq_2", (2300 - 150) / 60.0);
    t.awa = 1.5;
    t.zhong_yy = 0;
    t.fw = 10;
    t.time = 2299;  // its next frame runs the hand-over row
}

void last_phase() { Turn8_LastPhaseStart(true); }

}  // namespace

std::string Practice_EntryTag(int entry) {
    if (entry == 0) return "opening";
    if (entry >= 1 && entry <= 7) return "turn" + std::to_string(entry);
    if (entry == kFirstFinalEntry) return "final";
    if (entry == kSeaEntry) return "sea";
    if (entry == kLastEntry) return "last";
    return "fight";
}

std::string Practice_EntryKey(int entry) { return "practice.entry." + Practice_EntryTag(entry); }

bool PracticeResult::better_than(const PracticeResult& o) const {
    if (survived != o.survived) return survived;
    if (survived) {
        if (hits != o.hits) return hits < o.hits;
        return kr_lost < o.kr_lost;
    }
    return frames > o.frames;
}

practice_run* Practice_Run() { return Practice_IsActive() ? &run_state() : nullptr; }

void Practice_Begin(int entry, int difficulty) {
    practice_run* r = make_run();
    r->entry = entry;
    r->difficulty = difficulty;
    r->watching = 0;
    r->show_result = 0;
    enter_battle();
}

bool Practice_Watch(const Replay& rep, bool exit_when_done, std::string* why) {
    // The run is played in its own language, whatever the player chose (given back at its end).
    if (!ReplayRun_UseLanguage(rep.language)) {
        if (why) *why = Replay_Reason("the replay was recorded in the language \"" + rep.language + "\", which this game lacks");
        return false;
    }
    practice_run* r = make_run();
    r->replay = rep;
    r->has_replay = true;
    r->entry = rep.mode == "fight" ? -1 : rep.entry;
    r->difficulty = rep.difficulty;
    r->watching = 1;
    r->exit_when_done = exit_when_done ? 1 : 0;
    r->show_result = 0;
    enter_battle();
    return true;
}

void Practice_Leave() {
    if (practice_run* r = run()) {
        nd = r->saved_nd;
        Practice_SetActive(false);
    }
}

const PracticeResult* Practice_Best(int entry, int difficulty) {
    auto it = best_table().find({entry, difficulty});
    return it == best_table().end() ? nullptr : &it->second;
}

void Practice_NoteResult(int entry, int difficulty, const PracticeResult& result) {
    auto it = best_table().find({entry, difficulty});
    if (it == best_table().end() || result.better_than(it->second)) best_table()[{entry, difficulty}] = result;
}

const std::string& Practice_PlaybackMismatch() { return mismatch(); }

bool Practice_TraceFrameOffset(long long& offset) {
    offset = trace_offset().offset;
    return trace_offset().known;
}

// ---- the battle room's session ----

void battle_session::on_create() {
    add_trace_keys();
    // The battle room's own instances count as created from here on, whatever came before.
    bw::rt().each_all([](bw::Instance* i) { g_newest_seen = std::max(g_newest_seen, i->id); });
    start_frame = double(bw::rt().frame() + 1);
    hits0 = double(Player_HurtTally().hits);
    kr0 = Player_HurtTally().kr_banked;
    practice_run* r = run();
    if (r) nd = r->difficulty;
    mode = !r ? "fight" : r->watching != 0 ? "watch" : "practice";

    if (mode == "watch") {
        Flag_Set(FLAG_TYPE_DEMO, FLAG_DEMO_DATA, bw::base64_encode(r->replay.demo));
        Demo_StartPlaying();  // seeds the generator with the recorded seed
        ReplayRun_StartPlayback(r->replay);
        // The battle screen shows its own small replay mark instead of the demo module's icon.
        if (demo_player* p = bw::instance_first<demo_player>()) p->visible = false;
        trace_offset() = {false, r->replay.start_frame - (long long)start_frame};
        return;
    }
    Practice_SetSoulBrokenHandler(soul_broken_handler);
    // Only the fight with the boss is recorded, and only while the demo module is free (a demo
    // the console records or plays keeps it).
    if (!Demo_IsRecording() && !Demo_IsPlaying() && boss_fight()) {
        Demo_ClearInput();
        for (int i : Replay_Inputs()) Demo_AddInput(i);
        // The run's seed is drawn from the generator, not from the clock as a console demo's is,
        // so a headless run stays the same run under --seed.
        const uint32_t seed = uint32_t(bw::rng().next() >> 32);
        Demo_StartRecording();
        if (demo_recorder* rec = bw::instance_first<demo_recorder>()) {
            rec->visible = false;
            rec->_seed = seed;
            bw::rng().seed(seed);
        }
        ReplayRun_StartRecording();
        recording = 1;
    }
}

void battle_session::on_begin_step() {
    if (ended != 0) return;
    // A run past what a replay file holds keeps the replay of its first part, as if left there.
    if (const demo_recorder* rec = bw::instance_first<demo_recorder>();
        recording != 0 && rec && rec->_frame_number >= double(kReplayMaxFrames))
        cut_recording();
    long long at = 0;
    if (!ReplayRun_Checkpoint(bw::type_id<battle_session>(), at) && mode == "watch") {
        // The first differing checkpoint: the playback stops here and says where.
        const long long frame = (long long)run()->replay.start_frame + at - 1;
        left_at_ = frame;
        finish(false);
        return;
    }
    // A watched fight's tally as its recording ended: the frame after its last recorded one begins.
    if (const demo_player* p = bw::instance_first<demo_player>();
        p && mode == "watch" && p->_frame_current >= p->_frame_number && frames == p->_frame_number)
        end_tally_ = tally(true);
}

void battle_session::on_step() {
    if (frames == 0 && mode == "watch") trace_offset().known = true;
    frames += 1;
    if (set_up != 0 && turnkit::frame_counts())
        attack_frames += 1;
    if (set_up == 0 && run() && frames >= kJumpFrame) set_up_entry();
}

void battle_session::set_up_entry() {
    const int entry = int(run()->entry);
    if (entry <= 0) {
        set_up = 1;
        return;
    }
    if (frames == kJumpFrame) {
        // The full fight has its music and the boss's bob from the opening's end on.
        fight_music();
        if (vesk_head* h = bw::instance_first<vesk_head>()) h->alarm[0] = 1;
        if (battle_dravik* g = bw::instance_first<battle_dravik>()) g->dravik2 = dravik;
        Vesk_JumpToTurn(std::fmin(entry, kFirstFinalEntry));
        if (entry < kSeaEntry) set_up = 1;
        return;
    }
    // The later phases start from the final turn once its speech is open.
    battle_turn_8* t = bw::instance_first<battle_turn_8>();
    if (!t || bw::instance_number<battle_dialog_enemy>() == 0) return;
    bw::instance_destroy_all(bw::type_id<battle_dialog_enemy>());
    if (entry == kSeaEntry) sea_phase(*t);
    else last_phase();
    set_up = 1;
}

bool battle_session::attack_over() const {
    const practice_run* r = run();
    const int entry = int(r->entry);
    if (set_up == 0) return false;
    if (entry >= 0 && entry < kFirstFinalEntry) return Battle_GetTurnNumber() > entry;
    if (entry == kFirstFinalEntry) return bw::instance_number<battle_turn_8_1>() > 0;
    if (entry == kSeaEntry) return bw::instance_number<battle_turn_8_2>() > 0;
    const battle_turn_8_2* last = bw::instance_first<battle_turn_8_2>();
    if (entry == kLastEntry) return last && last->time >= kLastPhaseEnd;
    // A watched fight ends a frame after its recording (which ended with the game), or just before
    // the ending would restart the game.
    return recording_spent() || (last && last->time >= 5599);
}

bool battle_session::recording_left() const {
    const practice_run* r = run();
    return mode == "watch" && r && r->replay.result == "left" && recording_spent();
}

bool battle_session::recording_spent() const {
    const demo_player* p = bw::instance_first<demo_player>();
    return !p || (p->_frame_current >= p->_frame_number && frames > p->_frame_number);
}

void battle_session::on_end_step() {
    last_hp = Player_GetHp();
    if (ended != 0 || !run()) return;
    if (broken_) finish(false);
    else if (attack_over() || recording_left()) finish(true);
    else if (mode == "watch" && recording_spent()) {
        // A practice run's recording ends with its run: a playback that goes on has left it.
        ran_out_ = true;
        finish(false);
    }
}

void battle_session::soul_broken() { broken_ = true; }

PracticeResult battle_session::tally(bool survived) const {
    PracticeResult res;
    res.survived = survived;
    const bool whole_fight = mode == "fight" || (run() && run()->entry < 0);
    res.frames = (long long)(whole_fight ? frames : attack_frames);
    res.hits = Player_HurtTally().hits - (long long)hits0;
    res.kr_lost = Player_HurtTally().kr_banked - kr0;
    return res;
}

Replay battle_session::stop_recording(const PracticeResult& res) {
    Replay rep;
    rep.mode = mode == "fight" ? "fight" : "practice";
    rep.entry = mode == "fight" ? 0 : int(run()->entry);
    rep.difficulty = int(nd);
    rep.start_frame = (long long)start_frame;
    rep.frames = res.frames;
    rep.hits = res.hits;
    rep.kr_lost = res.kr_lost;
    // Packed from the recorder itself: at game end the demo module's input list is already gone.
    if (const demo_recorder* rec = bw::instance_first<demo_recorder>())
        rep.demo = Demo_Pack(uint32_t(rec->_seed), Replay_Inputs(), uint32_t(rec->_frame_number), rec->_buffer);
    ReplayRun_TakeRecording(rep);
    Demo_StopRecording();
    recording = 0;
    return rep;
}

void battle_session::finish(bool survived) {
    ended = 1;
    practice_run* r = run();
    PracticeResult res = tally(survived);
    if (mode == "watch") {
        Demo_StopPlaying();
        ReplayRun_Stop();
        const Replay& rep = r->replay;
        // A watched fight is told as its recording ended, a frame before its playback does.
        if ((rep.mode == "fight" || rep.result == "left") && end_tally_.frames > 0) res = end_tally_;
        if (rep.mode == "fight") res.frames = std::min(res.frames, rep.frames);
        const std::string want = rep.result;
        const std::string got = ran_out_ ? "unfinished"
                                : survived ? (want == "cleared" || want == "left" ? want : "survived")
                                           : "broken";
        if (left_at_ > 0) {
            mismatch() = "the playback left its recording at frame " + std::to_string(left_at_) +
                         " (the game's state there differs from the recording's)";
            // In the window the player is told; a command-line playback ends with it (exit 1).
            if (r->exit_when_done == 0)
                MessageBox_ShowKey("msg.replay.left", std::to_string(left_at_));
        } else if (ran_out_) {
            mismatch() = "its " + std::to_string(Replay_Frames(rep)) + " recorded frames ran out before the run ended (" +
                         want + " when recorded)";
        } else if (got != want || res.frames != rep.frames || res.hits != rep.hits) {
            mismatch() = "playback ended " + got + " after " + std::to_string(res.frames) + " frames with " +
                         std::to_string(res.hits) + " hits; the recording ended " + want + " after " +
                         std::to_string(rep.frames) + " frames with " + std::to_string(rep.hits) + " hits";
        }
        r->result = res;
        r->ran_out = left_at_ > 0 ? 2 : ran_out_ ? 1 : 0;
    } else {
        const bool was_recording = recording != 0;
        Replay rep = stop_recording(res);
        rep.result = survived ? "survived" : "broken";
        if (was_recording && !rep.demo.empty()) {
            Replay_SaveLater(rep, Practice_EntryTag(int(r->entry)));
            r->replay = std::move(rep);
            r->has_replay = true;
        }
        r->result = res;
        Practice_NoteResult(int(r->entry), int(r->difficulty), res);
    }
    r->show_result = 1;
    // The panel shows this frame behind it, so it is drawn even where nobody would look at it.
    bw::rt().want_picture();
    bw::rt().mixer().stop_all();
    bw::rt().room_goto(bw::rt().room_find("room_practice"));
}

void battle_session::cut_recording() {
    if (mode == "fight") return save_fight_replay();
    Replay rep = stop_recording(tally(false));
    rep.result = "left";
    Replay_SaveLater(rep, Practice_EntryTag(int(run()->entry)));
    run()->replay = std::move(rep);
    run()->has_replay = true;
}

void battle_session::save_fight_replay() {
    if (saved_ || mode != "fight" || recording == 0) return;
    saved_ = true;
    const battle_turn_8_2* last = bw::instance_first<battle_turn_8_2>();
    const bool cleared = last && last->time >= 5420;
    const bool broken = last_hp <= 0;
    Replay rep = stop_recording(tally(cleared));
    rep.result = cleared ? "cleared" : broken ? "broken" : "left";
    if (!rep.demo.empty()) Replay_SaveLater(std::move(rep), "fight");
}

void battle_session::on_room_end() {
    save_fight_replay();
    if (ended != 0 && run()) {
        // The battle screen as its last frame drew it; a headless frame nobody looked at left no
        // picture to keep.
        run()->freeze = bw::rt().last_cost().rasterised ? bw::rt().game_image() : bw::gfx::Image{};
    }
    if (mode != "watch") return;
    // The battle drew its last frame in the recorded language; what follows is the player's.
    ReplayRun_RestoreLanguage();
    if (ended != 0) return;
    // A playback that leaves the battle room some other way has left its recording: practice ends
    // here, and a command-line playback with the game.
    Demo_StopPlaying();
    ReplayRun_Stop();
    const bool exit = run() && run()->exit_when_done != 0;
    Practice_Leave();
    if (exit) {
        mismatch() = "the playback left the battle room before its run ended";
        bw::rt().game_end();
    }
}

void battle_session::on_game_end() { save_fight_replay(); }

void battle_session::on_draw_gui() {
    if (mode != "watch") return;
    const demo_player* p = bw::instance_first<demo_player>();
    bw::gfx::Font* f = bw::Assets::get().font(TyperFonts_Group(1).slot[1].font);
    if (!p || !f) return;
    bw::gfx::Canvas& c = bw::rt().canvas();
    c.set_halign(bw::gfx::HAlign::right);
    c.set_valign(bw::gfx::VAlign::top);
    // In the result panel's unit: the frames the attack (or the fight) has run, of the run's own.
    const practice_run* r = run();
    const long long total = r && r->replay.frames > 0 ? r->replay.frames : (long long)p->_frame_number;
    const long long now = std::min(tally(false).frames, total);
    const std::string mark = Lang_GetString("practice.watched", "(replay)") + " " + std::to_string(now) + " / " +
                             std::to_string(total);
    c.draw_text_ext(*f, 632, 6, mark, 1, 1, 0, 0x808080, 0x808080, 0x808080, 0x808080, 1);
    c.set_halign(bw::gfx::HAlign::left);
}
