/*
 * Runs the practice room: a list where an attack and a difficulty are picked, and a panel showing
 * how the last run went. On creation it picks the screen from the active practice run, and each
 * step and each draw then goes to that screen's own method. Starting, watching and leaving a run
 * are handed to the Practice functions, and the run they share supplies the panel's figures,
 * replay and backdrop. The list's last choice and difficulty sit in file-level variables, because
 * the menu object is made anew with its room. Both screens draw through the same small text
 * helpers.
 */
#include "boss/practice_menu.h"

#include <array>
#include <cmath>
#include <string>

#include "core/fight_globals.h"
#include "boss/logo.h"
#include "boss/practice.h"
#include "core/replay.h"
#include "core/input_map.h"
#include "core/macros.h"
#include "gfx/canvas.h"
#include "gfx/font.h"
#include "presentation/console.h"
#include "presentation/lang.h"
#include "presentation/message_box.h"
#include "presentation/typer_fonts.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"

// Sprites known here by name, checked at start-up.
namespace {
const bw::SpriteName kSprBattleSoulRed("spr_battle_soul_red");
}  // namespace

BW_REGISTER(practice_menu, bw::Instance) {
    f.add("screen", &practice_menu::screen).add("choice", &practice_menu::choice);
    f.add("difficulty", &practice_menu::difficulty).add("option", &practice_menu::option);
}

namespace {

// Colours hold red in the lowest byte and blue in the highest, so 0x00FFFF is yellow and 0x0000FF
// is red.
constexpr uint32_t kWhite = 0xFFFFFF, kYellow = 0x00FFFF, kGray = 0x808080, kRed = 0x0000FF, kDim = 0xC0C0C0;
constexpr int kColumnRows = 6;  // the left column holds entries 0..5, the right 6..10
constexpr double kLeftX = 96, kRightX = 376, kTopY = 96, kRowH = 38;
constexpr double kDiffY = 336, kBestY = 380, kBackY = 414;
constexpr double kRuleLeft = 64, kRuleRight = 576;  // the list's rules, and its right edge

// These outlive the menu object, so the list reopens as it was left. A difficulty of -1 means none
// has been stored yet.
int g_last_choice = 0;
double g_last_difficulty = -1;

bool pressed(int input) { return Input_IsPressed(input); }

std::string tr(const std::string& key) { return Lang_GetString(key, key); }

bw::gfx::Font* menu_font() { return bw::Assets::get().font(TyperFonts_Group(1).slot[1].font); }

// Draws one line whose top corners take `colour` and whose bottom corners take `bottom`, giving a
// vertical fade. The default 0xFFFFFFFF means "same as the top"; it cannot clash with a real
// colour, since those use only 24 bits. Without a font nothing is drawn. Horizontal alignment goes
// back to left afterwards.
void text(double x, double y, const std::string& s, uint32_t colour, double scale = 2,
          bw::gfx::HAlign h = bw::gfx::HAlign::left, uint32_t bottom = 0xFFFFFFFF) {
    bw::gfx::Font* f = menu_font();
    if (!f) return;
    bw::gfx::Canvas& c = bw::rt().canvas();
    const uint32_t b = bottom == 0xFFFFFFFF ? colour : bottom;
    c.set_halign(h);
    c.set_valign(bw::gfx::VAlign::top);
    c.draw_text_ext(*f, x, y, s, scale, scale, 0, colour, colour, b, b, 1);
    c.set_halign(bw::gfx::HAlign::left);
}

// Width at scale 1 of a line in the menu font.
double text_width(const std::string& s) {
    bw::gfx::Font* f = menu_font();
    return f ? f->string_width(s) : 0;
}

// The soul beside a row of double-size text whose top is at y.
void soul_at(double x, double y) {
    if (const bw::gfx::Sprite* s = kSprBattleSoulRed.sprite())
        bw::rt().canvas().draw_sprite(*s, 0, x, y + 16);
}

// A frame in the title panel's manner: white edge, black inside.
void panel(double x1, double y1, double x2, double y2) {
    bw::gfx::Canvas& c = bw::rt().canvas();
    c.set_alpha(1);
    c.set_colour(kWhite);
    // The white rectangle reaches 5 pixels past each side, and the black one drawn over it leaves
    // that margin as the edge.
    c.draw_rectangle(x1 - 5, y1 - 5, x2 + 5, y2 + 5);
    c.set_colour(0);
    c.draw_rectangle(x1, y1, x2, y2);
    c.set_colour(kWhite);
}

double row_x(int entry) { return entry < kColumnRows ? kLeftX : kRightX; }
// Entry 7 is the second row of the right column: 7 - 6 = 1, so y is 96 + 38 = 134.
double row_y(int entry) { return kTopY + kRowH * (entry < kColumnRows ? entry : entry - kColumnRows); }

std::string result_word(bool survived) { return tr(survived ? "practice.result.survived" : "practice.result.broken"); }

std::string best_text(const PracticeResult* b) {
    // A null result means this entry has no finished run at this difficulty yet.
    if (!b) return tr("practice.best") + " " + tr("practice.best.none");
    return tr("practice.best") + " " + result_word(b->survived) + ", " + std::to_string(b->frames) + " " +
           tr("practice.unit.frames") + ", " + std::to_string(b->hits) + " " + tr("practice.unit.hits");
}

}  // namespace


void practice_menu::on_create() {
    choice = g_last_choice;
    const practice_run* r = Practice_Run();
    // The stored difficulty wins over the game's current one, which is clamped to 0..2. An active
    // run overrides both on the next line, so the list matches the run just played.
    difficulty = g_last_difficulty >= 0 ? g_last_difficulty : std::clamp(nd, 0.0, 2.0);
    if (r) difficulty = r->difficulty;
    screen = r && r->show_result != 0 ? 1 : 0;
    option = 0;
    // Looked up once per visit. An empty name hides the watch row and keeps the cursor from
    // reaching it.
    fight_ = Replay_Newest("fight");
}

// `option` is an index into this list, not a kResult value: for a watched fight (entry -1) Retry
// is absent, so index 0 is Another. Input and drawing must both go through this list to agree on
// what is selected.
std::vector<int> practice_menu::options() const {
    const practice_run* r = Practice_Run();
    std::vector<int> o;
    if (r && r->entry >= 0) o.push_back(kResultRetry);
    o.push_back(kResultAnother);
    o.push_back(kResultBack);
    if (r && r->has_replay) o.push_back(kResultWatch);
    return o;
}

// The command-line case comes before either screen, so such a playback ends without waiting for
// the result panel's delay or for a key.
void practice_menu::on_step() {
    // A command-line playback ends one frame after its run, as the run itself left the battle.
    if (const practice_run* r = Practice_Run(); r && r->exit_when_done != 0) {
        bw::rt().game_end();
        return;
    }
    if (screen == 0) step_list();
    else step_result();
}

// Moves a local copy of the row and writes it back at the end. At most one key acts per step, in
// the order tested here. Entries are the rows below kPracticeEntries, and the three special rows
// follow them directly.
void practice_menu::step_list() {
    int c = int(choice);
    if (pressed(INPUT_DOWN)) {
        // The foot of either column, entry 5 or 10, leads to the difficulty row; without this test
        // 5 would run on into 6, the top of the other column.
        if (c < kPracticeEntries) c = (c == kColumnRows - 1 || c == kPracticeEntries - 1) ? kPracticeRowDifficulty : c + 1;
        else if (c == kPracticeRowDifficulty) c = kPracticeRowBack;
    } else if (pressed(INPUT_UP)) {
        if (c == kPracticeRowBack || c == kPracticeRowFight) c = kPracticeRowDifficulty;
        else if (c == kPracticeRowDifficulty) c = kColumnRows - 1;
        else if (c != 0 && c != kColumnRows) c -= 1;
    } else if (pressed(INPUT_LEFT)) {
        if (c == kPracticeRowDifficulty) difficulty = std::fmax(0, difficulty - 1);
        else if (c >= kColumnRows && c < kPracticeEntries) c -= kColumnRows;
        else if (c == kPracticeRowFight) c = kPracticeRowBack;
    } else if (pressed(INPUT_RIGHT)) {
        if (c == kPracticeRowDifficulty) difficulty = std::fmin(2, difficulty + 1);
        else if (c < kColumnRows) c = std::min(c + kColumnRows, kPracticeEntries - 1);
        else if (c == kPracticeRowBack && !fight_.empty()) c = kPracticeRowFight;
    } else if (pressed(INPUT_CONFIRM)) {
        // Only an entry is remembered as the last choice; confirming another row keeps the earlier
        // one.
        g_last_choice = c < kPracticeEntries ? c : g_last_choice;
        g_last_difficulty = difficulty;
        if (c < kPracticeEntries) Practice_Begin(c, int(difficulty));
        else if (c == kPracticeRowBack) {
            Practice_Leave();
            bw::rt().room_goto(bw::rt().room_find("room_menu"));
        } else if (c == kPracticeRowFight) {
            Replay rep;
            std::string err;
            // Loading and starting can each fail, and whichever does so leaves its reason in
            // `err`.
            if (!Replay_Load(fight_, rep, err) || !Practice_Watch(rep, false, &err)) {
                // The reason is the console's (in English); the box says it in the player's words.
                Console_OutputLine("Practice: " + err);
                MessageBox_ShowKey("msg.replay.unplayable");
                // Forgetting the name removes the row, so the cursor has to move to Back, its
                // neighbour.
                fight_.clear();
                c = kPracticeRowBack;
            }
        }
    } else if (pressed(INPUT_CANCEL)) {
        g_last_difficulty = difficulty;
        Practice_Leave();
        bw::rt().room_goto(bw::rt().room_find("room_menu"));
    }
    choice = c;
}

void practice_menu::step_result() {
    practice_run* r = Practice_Run();
    // Without a run there is nothing to show, and the code below reads through `r`.
    if (!r) {
        screen = 0;
        return;
    }
    // A confirm still held from the fight must not retry before the result was seen.
    if (++result_age <= PRACTICE_RESULT_DELAY) return;
    const std::vector<int> opts = options();
    const int n = int(opts.size());
    if (pressed(INPUT_DOWN)) option = std::fmin(n - 1, option + 1);
    else if (pressed(INPUT_UP)) option = std::fmax(0, option - 1);
    else if (pressed(INPUT_CONFIRM)) {
        switch (opts[size_t(std::clamp(int(option), 0, n - 1))]) {
        case kResultRetry: Practice_Begin(int(r->entry), int(r->difficulty)); break;
        case kResultAnother:
            // The run stays active while the list is open; it is left only from the list's own way
            // out. A watched fight has entry -1, which the next lines turn into row 0.
            r->show_result = 0;
            screen = 0;
            choice = std::fmax(0, r->entry);
            break;
        case kResultBack:
            // Leaving discards the run, so `r` must not be read after this call.
            Practice_Leave();
            bw::rt().room_goto(bw::rt().room_find("room_menu"));
            break;
        case kResultWatch: Practice_Watch(r->replay, false); break;
        default: break;
        }
    } else if (pressed(INPUT_CANCEL)) {
        r->show_result = 0;
        screen = 0;
    }
}

void practice_menu::on_draw_gui() {
    if (screen == 0) draw_list();
    else draw_result();
}

void practice_menu::draw_list() {
    bw::gfx::Canvas& c = bw::rt().canvas();
    text(320, 28, tr("practice.title"), kWhite, 2, bw::gfx::HAlign::centre);
    c.set_colour(kGray);
    c.draw_rectangle(kRuleLeft, 72, kRuleRight, 73);
    const int sel = int(choice);
    for (int e = 0; e < kPracticeEntries; ++e)
        text(row_x(e), row_y(e), tr(Practice_EntryKey(e)), e == sel ? kYellow : kWhite);
    c.set_colour(kGray);
    c.draw_rectangle(kRuleLeft, kDiffY - 14, kRuleRight, kDiffY - 13);

    text(kLeftX, kDiffY, tr("practice.difficulty"), sel == kPracticeRowDifficulty ? kYellow : kWhite);
    const int d = int(difficulty);
    const double nx = 400;
    if (d > 0) text(nx - 28, kDiffY, "<", sel == kPracticeRowDifficulty ? kYellow : kGray);
    // The name fades from its difficulty's colour at the top to white at the bottom.
    text(nx, kDiffY, tr("title.difficulty." + std::to_string(d)), Logo_DifficultyColour(d), 2, bw::gfx::HAlign::left, kWhite);
    // The width is measured at scale 1 and doubled for the double-size text: a name 40 wide puts
    // the arrow at 400 + 80 + 12 = 492. Each arrow shows only while there is a step left in its
    // direction.
    if (d < 2) text(nx + 2 * text_width(tr("title.difficulty." + std::to_string(d))) + 12, kDiffY, ">",
                    sel == kPracticeRowDifficulty ? kYellow : kGray);

    if (sel < kPracticeEntries) text(kLeftX, kBestY, best_text(Practice_Best(sel, d)), kGray, 1);
    text(kLeftX, kBackY, tr("practice.back"), sel == kPracticeRowBack ? kYellow : kWhite);
    // Ends where the rules end, whatever the language's length.
    const double fight_x = kRuleRight - 2 * text_width(tr("practice.watch.fight"));
    if (!fight_.empty()) text(fight_x, kBackY, tr("practice.watch.fight"), sel == kPracticeRowFight ? kYellow : kWhite);

    // What the keys do here, named as the player has them.
    text(320, 456, Input_FillHints(tr("practice.hint")), kGray, 1, bw::gfx::HAlign::centre);

    if (sel < kPracticeEntries) soul_at(row_x(sel) - 22, row_y(sel));
    else if (sel == kPracticeRowFight) soul_at(fight_x - 22, kBackY);
    else soul_at(kLeftX - 22, sel == kPracticeRowDifficulty ? kDiffY : kBackY);
}

void practice_menu::draw_result() {
    const practice_run* r = Practice_Run();
    if (!r) return;
    bw::gfx::Canvas& c = bw::rt().canvas();
    // A picture that is not 640 wide is skipped, and the dimming then covers whatever is already
    // on screen.
    if (r->freeze.w == 640) c.draw_image(r->freeze, 0, 0);
    c.set_colour(0);
    c.set_alpha(0.6);
    c.draw_rectangle(0, 0, 640, 480);
    c.set_alpha(1);

    // Wide enough for the best-result line with five-digit frame counts, at 24 pixels from the edge.
    constexpr double x1 = 120, x2 = 520, y1 = 64, y2 = 420;
    panel(x1, y1, x2, y2);
    const PracticeResult& res = r->result;
    const int entry = int(r->entry);
    const std::string name = entry >= 0 ? tr(Practice_EntryKey(entry)) : tr("practice.entry.fight");
    text(320, y1 + 12, name, kWhite, 2, bw::gfx::HAlign::centre);
    // A watched fight says how its recording ended.
    const std::string word = r->ran_out == 2   ? tr("practice.result.differs")
                             : r->ran_out != 0 ? tr("practice.result.ran_out")
                             : entry >= 0    ? result_word(res.survived)
                                             : tr("practice.result." + r->replay.result);
    // White is for endings that are neither won nor lost: a playback that did not follow its
    // recording to the end, or a fight that was left.
    const bool neutral = r->ran_out != 0 || (entry < 0 && r->replay.result == "left");
    text(320, y1 + 48, word, neutral ? kWhite : res.survived ? kYellow : kRed, 2, bw::gfx::HAlign::centre, kWhite);

    const int d = int(r->difficulty);
    const std::array<std::pair<std::string, std::string>, 4> rows{{
        {tr("practice.difficulty"), tr("title.difficulty." + std::to_string(d))},
        {tr("practice.stat.frames"), std::to_string(res.frames)},
        {tr("practice.stat.hits"), std::to_string(res.hits)},
        {tr("practice.stat.kr"), bw::format_number(std::round(res.kr_lost))},
    }};
    // The four rows start at y 164, 184, 204 and 224, which leaves `y` at 244 for the best-result
    // line.
    double y = y1 + 100;
    for (const auto& [label, value] : rows) {
        text(x1 + 24, y, label, kDim, 1);
        // The difficulty row is recognised by its label, so that its value can take the
        // difficulty's colour.
        const bool mode_row = label == tr("practice.difficulty");
        text(x2 - 24, y, value, mode_row ? Logo_DifficultyColour(d) : kWhite, 1, bw::gfx::HAlign::right);
        y += 20;
    }
    // Best results are kept per practice entry, so a watched fight has no such line.
    if (entry >= 0) text(x1 + 24, y, best_text(Practice_Best(entry, int(r->difficulty))), kGray, 1);
    if (r->watching != 0) text(x2 - 10, y1 + 8, tr("practice.watched"), kGray, 1, bw::gfx::HAlign::right);

    // Indexed by the kResult values, so the order here must follow those constants.
    static const std::array<const char*, 4> keys{"practice.retry", "practice.another", "practice.back",
                                                 "practice.watch"};
    const std::vector<int> opts = options();
    for (int i = 0; i < int(opts.size()); ++i) {
        // Options start at y 270, 36 apart, so the fourth begins at 378 and still fits above the
        // panel's bottom at 420. A fifth would start at 414 and run over the edge.
        const double oy = y1 + 206 + 36 * i;
        text(x1 + 84, oy, tr(keys[size_t(opts[size_t(i)])]), i == int(option) ? kYellow : kWhite);
        if (i == int(option)) soul_at(x1 + 62, oy);
    }
}
