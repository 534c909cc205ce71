/*
 * Records the state of chosen inputs once per frame and replays it later by overriding those same
 * inputs. Demo_Init must run before ids can be added, and the list cannot be edited through the
 * add, remove and clear calls while a recorder exists. A recorder instance appends one record per
 * begin step, and its destruction packs header and records into the demo flag. A player instance
 * reads that flag when created, reseeds the random generator and feeds one record per begin step
 * to the input layer. Both start functions require that neither instance exists, so recording and
 * playback exclude each other.
 */
#include "core/demo.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/flag.h"
#include "core/input_map.h"
#include "core/macros.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "presentation/console.h"
#include "presentation/lang.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/base64.h"
#include "runtime/random.h"
#include "runtime/scripts.h"

std::unique_ptr<std::vector<int>> _demo_input_list;

BW_REGISTER(demo_recorder, bw::Instance) {
    f.add("_frame_number", &demo_recorder::_frame_number).add("_paused", &demo_recorder::_paused);
    f.add("_seed", &demo_recorder::_seed).add("_icon_show_tick", &demo_recorder::_icon_show_tick);
}

BW_REGISTER(demo_player, bw::Instance) {
    f.add("_seed", &demo_player::_seed).add("_input_number", &demo_player::_input_number);
    f.add("_frame_number", &demo_player::_frame_number).add("_frame_current", &demo_player::_frame_current);
    f.add("_paused", &demo_player::_paused).add("_fps", &demo_player::_fps);
    f.add("_icon_show_tick", &demo_player::_icon_show_tick);
}

namespace {

constexpr double kDepth = -500;
constexpr uint32_t kRed = 255;

demo_recorder* recorder() { return bw::instance_first<demo_recorder>(); }
demo_player* player() { return bw::instance_first<demo_player>(); }

// The icon blinks on a 62-frame cycle: shown for ticks 0..45.
double next_tick(double t) { return t >= 61 ? 0 : t + 1; }

// The sprite is looked up by name on each call, and a missing one simply draws nothing.
void draw_icon(const char* sprite) {
    bw::Assets& a = bw::Assets::get();
    if (const bw::gfx::Sprite* s = a.sprite(a.sprite_id(sprite))) bw::rt().canvas().draw_sprite(*s, 0, 320, 80, 2, 2);
}

// Alignment is state held by the shared canvas, so the horizontal one is put back to left at the
// end; the vertical one stays at top. Without a font the canvas is left untouched.
void draw_number(double x, double y, const std::string& s, bw::gfx::HAlign h) {
    bw::gfx::Font* f = bw::Assets::get().font(Lang_GetFont("mono_dialog"));
    if (!f) return;
    bw::gfx::Canvas& c = bw::rt().canvas();
    c.set_halign(h);
    c.set_valign(bw::gfx::VAlign::top);
    c.draw_text_ext(*f, x, y, s, 1, 1, 0, kRed, kRed, kRed, kRed, 1);
    c.set_halign(bw::gfx::HAlign::left);
}

// Rounds first and clamps before the cast, because converting a double outside the byte's range is
// undefined: 59.6 is stored as 60, and 300 as 255.
uint8_t fps_byte() {
    const double f = std::round(bw::rt().fps_measured());
    return uint8_t(std::clamp(f, 0.0, 255.0));
}

bool idle() { return !Demo_IsRecording() && !Demo_IsPlaying(); }

}  // namespace

// A repeated call replaces the list, so ids added earlier are gone.
int Demo_Init() {
    _demo_input_list = std::make_unique<std::vector<int>>();
    return 1;
}

int Demo_Uninit() {
    _demo_input_list.reset();
    return 1;
}

// Answers 0 for a duplicate, a fraction, a value outside 0..255 or a NaN, which is unequal to its
// own floor. The list is closed during recording because each record holds one byte per id and the
// header is built from the list at the end; a change midway would make records of different
// widths.
int Demo_AddInput(double input) {
    // Ids are stored as one byte in the demo header.
    if (!_demo_input_list || Demo_IsRecording() || input < 0 || input > 255 || input != std::floor(input)) return 0;
    auto& l = *_demo_input_list;
    if (std::find(l.begin(), l.end(), int(input)) != l.end()) return 0;
    l.push_back(int(input));
    return 1;
}

int Demo_RemoveInput(double input) {
    if (!_demo_input_list || Demo_IsRecording()) return 0;
    auto& l = *_demo_input_list;
    // Compares the stored int with the double as given, so 3.5 matches nothing and the call
    // answers 0.
    auto it = std::find_if(l.begin(), l.end(), [&](int id) { return id == input; });
    if (it == l.end()) return 0;
    // Later ids move down one place, so positions passed to Demo_GetInput shift as well.
    l.erase(it);
    return 1;
}

int Demo_ClearInput() {
    if (!_demo_input_list || Demo_IsRecording()) return 0;
    _demo_input_list->clear();
    return 1;
}

int Demo_GetInputNumber() { return _demo_input_list ? int(_demo_input_list->size()) : 0; }

int Demo_GetInput(double pos) {
    // The position is truncated after the range check: 1.9 reads entry 1, while -0.5 answers -1.
    if (!_demo_input_list || pos < 0 || pos >= double(_demo_input_list->size())) return -1;
    return (*_demo_input_list)[size_t(pos)];
}

int Demo_StartRecording() {
    if (!idle()) return 0;
    bw::instance_create<demo_recorder>(0, 0, kDepth);
    return 1;
}

// Answers 0 when there is no recorder or it is paused already. Frames spent paused leave no
// record, so playback runs straight on over the gap.
int Demo_PauseRecording() {
    demo_recorder* r = recorder();
    if (!r || r->_paused != 0) return 0;
    r->_paused = 1;
    return 1;
}

int Demo_ResumeRecording() {
    demo_recorder* r = recorder();
    if (!r || r->_paused == 0) return 0;
    r->_paused = 0;
    return 1;
}

// Storing the result is left to the recorder's on_destroy.
int Demo_StopRecording() {
    demo_recorder* r = recorder();
    if (!r) return 0;
    bw::instance_destroy(r);
    return 1;
}

bool Demo_IsRecording() { return bw::instance_number<demo_recorder>() > 0; }
double Demo_IsRecordingPaused() { demo_recorder* r = recorder(); return r ? r->_paused : 0; }

int Demo_StartPlaying() {
    if (!idle()) return 0;
    bw::instance_create<demo_player>(0, 0, kDepth);
    return 1;
}

int Demo_PausePlaying() {
    demo_player* p = player();
    if (!p || p->_paused != 0) return 0;
    p->_paused = 1;
    return 1;
}

int Demo_ResumePlaying() {
    demo_player* p = player();
    if (!p || p->_paused == 0) return 0;
    p->_paused = 0;
    return 1;
}

int Demo_StopPlaying() {
    demo_player* p = player();
    if (!p) return 0;
    bw::instance_destroy(p);
    return 1;
}

bool Demo_IsPlaying() { return bw::instance_number<demo_player>() > 0; }
double Demo_IsPlayingPaused() { demo_player* p = player(); return p ? p->_paused : 0; }

// ---- recorder ----

void demo_recorder::on_create() {
    // A demo runs across room changes like the input it records.
    persistent = true;
    // The returned seed goes into the header, and the player hands it to the generator again, so
    // replayed random draws start from the same point.
    _seed = bw::rng().randomize();
}

// Writes the rate byte, then one state byte per id in list order; demo_player::on_begin_step has
// to read them in exactly this order. With three ids a record takes 4 bytes, so 600 frames take
// 2400.
void demo_recorder::on_begin_step() {
    if (_paused != 0) return;
    _buffer.write_u8(fps_byte());
    if (_demo_input_list)
        for (int id : *_demo_input_list) _buffer.write_u8(uint8_t(Input_GetState(id)));
    _frame_number += 1;
}

// A paused recorder holds the tick at 0, which on_draw_gui counts as visible, so the icon stops
// blinking and stays on.
void demo_recorder::on_step() { _icon_show_tick = _paused != 0 ? 0 : next_tick(_icon_show_tick); }

std::vector<uint8_t> Demo_Pack(uint32_t seed, const std::vector<int>& ids, uint32_t frames, const bw::byte_buffer& records) {
    // One copy of the records, however long the fight was (the fight's end packs them).
    std::vector<uint8_t> out;
    // The 9 fixed bytes are the seed (4), the id count (1) and the frame count (4). Three ids and
    // 600 frames give 9 + 3 + 2400 = 2412 bytes.
    out.reserve(9 + ids.size() + records.size());
    auto u32 = [&out](uint32_t v) {
        // Lowest byte first: 258 is written as 2, 1, 0, 0.
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    u32(seed);
    out.push_back(uint8_t(ids.size()));
    for (int id : ids) out.push_back(uint8_t(id));
    u32(frames);
    out.insert(out.end(), records.data(), records.data() + records.size());
    return out;
}

void demo_recorder::on_destroy() {
    // At game end the flag store goes too: whoever wanted the recording has packed it already.
    if (ended_ || bw::rt().game_ending()) return;
    // With the list already released the header names no ids, which fits records holding just the
    // rate byte.
    const std::vector<int> ids = _demo_input_list ? *_demo_input_list : std::vector<int>{};
    Flag_Set(FLAG_TYPE_DEMO, FLAG_DEMO_DATA,
             bw::base64_encode(Demo_Pack(uint32_t(_seed), ids, uint32_t(_frame_number), _buffer)));
    _buffer.clear();
}

// Sets the mark that makes a later on_destroy return before it touches the flag store.
void demo_recorder::on_game_end() {
    ended_ = true;
    _buffer.clear();
}

void demo_recorder::on_draw_gui() {
    if (_icon_show_tick <= 45) draw_icon("spr_demo_recording");
    draw_number(320, 100, bw::format_number(_frame_number), bw::gfx::HAlign::centre);
}

// ---- player ----

void demo_player::on_create() {
    persistent = true;
    // A missing or non-string flag becomes empty text and ends at the empty check below.
    const bw::value v = Flag_Get(FLAG_TYPE_DEMO, FLAG_DEMO_DATA, bw::value(""));
    const std::string text = v.is_string() ? v.str() : "";
    std::vector<uint8_t> bytes;
    if (!bw::base64_decode(text, bytes)) {
        Console_OutputLine("Demo data is not valid Base64; nothing is played.");
        // Drops whatever the decoder may have written before it failed, so the empty check below
        // ends playback.
        bytes.clear();
    }
    if (bytes.empty()) {
        bw::instance_destroy(this);
        return;
    }
    // The size is tested first so that bytes[4], the id count, is read only when it exists. A
    // count of 3 needs at least 12 bytes.
    if (bytes.size() < 9 || bytes.size() < 9u + bytes[4]) {
        Console_OutputLine("Demo data is too short for its header (" + std::to_string(bytes.size()) +
                           " bytes); nothing is played.");
        bw::instance_destroy(this);
        return;
    }
    _buffer = bw::byte_buffer(std::move(bytes));
    _seed = _buffer.read_u32();
    bw::rng().seed(uint64_t(_seed));
    _input_number = _buffer.read_u8();
    for (int i = 0; i < int(_input_number); ++i) _input_list.push_back(_buffer.read_u8());
    _frame_number = _buffer.read_u32();
    // A cut-off recording plays the whole frames it holds.
    const double whole = double(_buffer.remaining() / size_t(1 + _input_number));
    // With three ids a record is 4 bytes, so 10 remaining bytes make 2 whole frames. Lowering the
    // frame count here keeps on_begin_step from reading past the end.
    if (_frame_number > whole) {
        Console_OutputLine("Demo data holds " + bw::format_number(whole) + " of its " +
                           bw::format_number(_frame_number) + " frames; only those are played.");
        _frame_number = whole;
    }
}

// Runs in the same event as the recording did. State bytes above INPUT_STATE_RELEASED are capped
// to it. Once the last frame is consumed nothing more is read, and the player stays until it is
// destroyed.
void demo_player::on_begin_step() {
    if (_paused != 0 || _frame_current >= _frame_number) return;
    _fps = _buffer.read_u8();
    for (int id : _input_list) Input_SetStateOverride(id, std::min<int>(_buffer.read_u8(), INPUT_STATE_RELEASED));
    _frame_current += 1;
}

// Paused and finished playback both hold the tick at 0, which shows the icon steadily.
void demo_player::on_step() {
    _icon_show_tick = (_paused == 0 && _frame_current < _frame_number) ? next_tick(_icon_show_tick) : 0;
}

void demo_player::on_destroy() {
    _buffer.clear();
    // Gives each replayed input back to its live state. If on_create refused the data, the list is
    // empty and there is nothing to undo.
    for (int id : _input_list) Input_RemoveStateOverride(id);
    _input_list.clear();
}

void demo_player::on_game_end() {
    _buffer.clear();
    // With the list emptied, a later on_destroy has no overrides left to remove.
    _input_list.clear();
}

void demo_player::on_draw_gui() {
    if (_icon_show_tick <= 45) draw_icon("spr_demo_playing");
    draw_number(320, 100, "/", bw::gfx::HAlign::centre);
    // The current frame ends at x 315 and the total begins at 325, so both grow away from the
    // slash at 320.
    draw_number(315, 100, bw::format_number(_frame_current), bw::gfx::HAlign::right);
    draw_number(325, 100, bw::format_number(_frame_number), bw::gfx::HAlign::left);
    draw_number(5, 5, bw::format_number(_fps), bw::gfx::HAlign::left);
}

BW_SCRIPT(Demo_Init);
BW_SCRIPT(Demo_Uninit);
BW_SCRIPT(Demo_AddInput);
BW_SCRIPT(Demo_RemoveInput);
BW_SCRIPT(Demo_ClearInput);
BW_SCRIPT(Demo_GetInputNumber);
BW_SCRIPT(Demo_GetInput);
BW_SCRIPT(Demo_StartRecording);
BW_SCRIPT(Demo_PauseRecording);
BW_SCRIPT(Demo_ResumeRecording);
BW_SCRIPT(Demo_StopRecording);
BW_SCRIPT(Demo_IsRecording);
BW_SCRIPT(Demo_IsRecordingPaused);
BW_SCRIPT(Demo_StartPlaying);
BW_SCRIPT(Demo_PausePlaying);
BW_SCRIPT(Demo_ResumePlaying);
BW_SCRIPT(Demo_StopPlaying);
BW_SCRIPT(Demo_IsPlaying);
BW_SCRIPT(Demo_IsPlayingPaused);
