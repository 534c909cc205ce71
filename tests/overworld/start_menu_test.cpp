// The start menu: first-run and continue screens, the letter grid's moves, name entry and its
// limits, reserved names, the confirm screen and the new game it starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/flag.h"
#include "core/player.h"
#include "overworld/start_menu.h"
#include "presentation/glyph.h"
#include "presentation/lang.h"
#include "presentation/screen_services.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/console_window.h"
#include "support/support.h"

namespace {

// Colours are packed with red in the low byte: 65535 is 0x00FFFF, full red and full green, hence
// yellow, and 4210752 is 0x404040.
constexpr double kWhite = 16777215, kYellow = 65535, kDarkGrey = 4210752;

// The tests drive the menu by key presses or by writing its fields, then read back its state and
// the colours of its text. The menu holds ids of its typers rather than pointers, so the helpers
// look each one up at the moment of the check.
class StartMenuTest : public bwtest::ConsoleGameTest {
protected:
    StartMenuTest() : ConsoleGameTest("start_menu") {}
    // Enters the menu room and points m at the menu found there, so a save or a language must be
    // in place before the call. The frame carries out the room change; without it there would be
    // no menu to find yet. A failed ASSERT ends only this helper, not the test that called it.
    void open() {
        bw::rt().room_goto(bw::rt().room_find("room_menu"));
        frame();
        m = bw::instance_first<menu>();
        ASSERT_NE(m, nullptr);
    }
    // A save of slot 0 with this name, play time and room.
    void save(const std::string& name, double time, double room) {
        // The flags come first because Player_Save stores the values they hold at that moment.
        Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_NAME, name);
        Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_TIME, time);
        Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_ROOM, room);
        Player_Save(0);
    }
    text_typer* typer(double id) { return bw::as<text_typer>(bw::rt().find(int(id))); }
    // Answers -1, which equals none of the colours above, when the typer, the glyph index or the
    // glyph's instance is missing. A check then fails with a value instead of crashing.
    double colour(double typer_id, size_t glyph = 0) {
        text_typer* t = typer(typer_id);
        if (!t || glyph >= t->_list_inst.size()) return -1;
        text_single* g = bw::as<text_single>(bw::rt().find(t->_list_inst[glyph]));
        return g ? g->color_text[0] : -1;
    }
    std::string room_name() { return bw::rt().room_def(bw::rt().room())->name; }
    // Needs a run without a save: the first screen opens with the cursor on Begin Game, so one
    // Enter leads to naming.
    void to_naming() {
        open();
        press(bw::vk::enter);
        ASSERT_EQ(m->_menu, MENU_SCREEN_NAMING);
    }
    // Compares whole lines, so part of a message does not match.
    bool logged(const std::string& l) const {
        for (const std::string& s : sink.lines)
            if (s == l) return true;
        return false;
    }
    // Set by open(). It belongs to the menu room, so tests stop using it once the room has
    // changed.
    menu* m = nullptr;
};

}  // namespace

TEST(StartMenuHelpers, PlayTimeShowsMinutesAndTwoDigitSeconds) {
    // 754 is 12 * 60 + 34, so 12:34. Minutes do not roll over into hours (3600 gives 60:00), and a
    // negative time reads as zero.
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0:00"}, {59, "0:59"}, {60, "1:00"}, {754, "12:34"}, {3600, "60:00"}, {-5, "0:00"}};
    for (const auto& [t, want] : cases) EXPECT_EQ(bw_start_menu::format_time(t), want) << t;
}

TEST(StartMenuHelpers, ReservedNamesIgnoreCaseAndSevenRowsRefuse) {
    struct Case { const char* name; const char* key; bool allowed; };
    // VOID has no title of its own and shares the one for hollow. BRINDL is cut to the six letters
    // a name can hold, while its key keeps the full spelling.
    const Case cases[] = {
        {"VESK", "menu.confirm.title.vesk", false},   {"Belna", "menu.confirm.title.belna", false},
        {"hollow", "menu.confirm.title.hollow", false}, {"VOID", "menu.confirm.title.hollow", false},
        {"aster", "menu.confirm.title.aster", true},  {"BRINDL", "menu.confirm.title.brindle", true},
    };
    for (const Case& c : cases) {
        std::string key;
        // Starts as the opposite of the wanted answer, so a call that finds the name but never
        // writes the flag fails the check below.
        bool allowed = !c.allowed;
        ASSERT_TRUE(bw_start_menu::reserved(c.name, key, allowed)) << c.name;
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(allowed, c.allowed) << c.name;
    }
    // A name that is not reserved must leave the caller's key alone. "Ves" shows that the
    // beginning of a reserved name is not a match.
    std::string key = "unchanged";
    bool allowed = false;
    EXPECT_FALSE(bw_start_menu::reserved("Ves", key, allowed));
    EXPECT_FALSE(bw_start_menu::reserved("", key, allowed));
    EXPECT_EQ(key, "unchanged");

    // Of the twelve names seven are refused; the other five get a title of their own but may be
    // used.
    int refused = 0;
    for (const char* n : {"vesk", "belna", "thorn", "rook", "hollow", "ember", "gale", "aster", "moss", "wick",
                          "fennel", "brindl"}) {
        ASSERT_TRUE(bw_start_menu::reserved(n, key, allowed)) << n;
        refused += allowed ? 0 : 1;
    }
    EXPECT_EQ(refused, 7);
}

TEST_F(StartMenuTest, FirstRunShowsInstructionsAndSettingsLeavesForItsRoom) {
    open();
    EXPECT_EQ(m->_mode, 0);
    ASSERT_NE(typer(m->_inst_instruction), nullptr);
    EXPECT_EQ(typer(m->_inst_begin)->text, m->_prefix + "Begin Game");
    EXPECT_EQ(colour(m->_inst_begin), kYellow);
    EXPECT_EQ(colour(m->_inst_settings), kWhite);
    press(bw::vk::down);
    EXPECT_EQ(colour(m->_inst_begin), kWhite);
    // Looks at the fourth glyph, so the highlight must reach beyond the first letter.
    EXPECT_EQ(colour(m->_inst_settings, 3), kYellow);
    // Practice stands right of Settings: right and left go between them, down and up as well.
    press(bw::vk::right);
    EXPECT_EQ(m->_choice, 2);
    press(bw::vk::left);
    EXPECT_EQ(m->_choice, 1);
    press(bw::vk::down);
    EXPECT_EQ(m->_choice, 2);
    EXPECT_EQ(colour(m->_inst_settings), kWhite);
    EXPECT_EQ(colour(m->_inst_practice), kYellow);
    press(bw::vk::down);
    EXPECT_EQ(m->_choice, 2);
    press(bw::vk::up);
    EXPECT_EQ(m->_choice, 1);
    press('Z');
    // The key only asks for the room; the change has happened after one more frame.
    frame();
    EXPECT_EQ(room_name(), "room_settings");
}

TEST_F(StartMenuTest, ContinueScreenHasPracticeBelowSettings) {
    save("Moss", 754, 3);
    open();
    // On this screen the first down goes from Continue (0) to Settings (2) and the second to
    // Practice (3).
    press(bw::vk::down);
    press(bw::vk::down);
    EXPECT_EQ(m->_choice, 3);
    EXPECT_EQ(typer(m->_inst_practice)->override_color_text[0], kYellow);
    EXPECT_EQ(typer(m->_inst_settings)->override_color_text[0], kWhite);
    press(bw::vk::up);
    EXPECT_EQ(m->_choice, 2);
    press(bw::vk::down);
    press('Z');
    frame();
    EXPECT_EQ(room_name(), "room_practice");
}

TEST_F(StartMenuTest, GridMovesFollowTheRowsAndReachTheCommands) {
    to_naming();
    struct Case { int from; int key; int letter; int focus; int command; };
    const int U = bw::vk::up, D = bw::vk::down, L = bw::vk::left, R = bw::vk::right;
    // Rows hold from, key, letter, focus and command, where focus 0 is the grid and 1 the
    // commands. The grid is seven wide; capitals are 0 to 25 and small letters 26 to 51, each set
    // ending in a row of five. Up from 31 (column 5) finds no column 5 in 21 to 25 and lands one
    // row higher on 19. Down from 45 likewise finds nothing below and goes on to command 2.
    const Case cases[] = {
        {26, U, 21, 0, 0}, {31, U, 19, 0, 0}, {19, D, 31, 0, 0}, {25, R, 26, 0, 0}, {51, R, 51, 0, 0},
        {0, L, 0, 0, 0},   {6, R, 7, 0, 0},   {10, U, 3, 0, 0},  {40, D, 47, 0, 0}, {23, D, 28, 0, 0},
        {5, U, 5, 1, 2},   {1, U, 1, 1, 0},   {3, U, 3, 1, 1},   {45, D, 45, 1, 2}, {48, D, 48, 1, 0},
        {50, D, 50, 1, 1},
    };
    for (const Case& c : cases) {
        // Focus and letter are set anew for each row, so no case depends on where the one before
        // it ended.
        m->_choice_naming = 0;
        m->_choice_naming_letter = c.from;
        press(c.key);
        EXPECT_EQ(m->_choice_naming_letter, c.letter) << "from " << c.from << " key " << c.key;
        EXPECT_EQ(m->_choice_naming, c.focus) << "from " << c.from << " key " << c.key;
        // The command index means something only while the commands have the focus.
        if (c.focus == 1) {
            EXPECT_EQ(m->_choice_naming_command, c.command) << "from " << c.from;
        }
    }
    struct Back { int command; int key; int letter; };
    // Each command has a fixed letter to return to, whichever letter led there: up from 1 reaches
    // command 0, but down from command 0 gives 0. Command 2 goes up to 45 and not to the last row,
    // which has no column 5.
    const Back back[] = {{2, D, 5}, {2, U, 45}, {0, U, 47}, {1, U, 49}, {0, D, 0}, {1, D, 2}};
    for (const Back& b : back) {
        m->_choice_naming = 1;
        m->_choice_naming_command = b.command;
        press(b.key);
        EXPECT_EQ(m->_choice_naming, 0);
        EXPECT_EQ(m->_choice_naming_letter, b.letter) << "command " << b.command << " key " << b.key;
    }
}

TEST_F(StartMenuTest, HighlightMarksTheOneSelectedLetterOrCommand) {
    to_naming();
    m->_choice_naming_letter = 30;  // e
    // Writing the field recolours nothing by itself; the event applies the highlight.
    m->on_user(MENU_EVENT_HIGHLIGHT_NAMING);
    const double letters = m->_inst_naming_letters;
    ASSERT_EQ(typer(letters)->_list_inst.size(), 52u);
    for (size_t i = 0; i < 52; ++i) EXPECT_EQ(colour(letters, i), i == 30 ? kYellow : kWhite) << i;
    // The letter index stays 30, yet its glyph must turn white again once the commands have the
    // focus.
    m->_choice_naming = 1;
    m->_choice_naming_command = 1;
    m->on_user(MENU_EVENT_HIGHLIGHT_NAMING);
    EXPECT_EQ(colour(letters, 30), kWhite);
    EXPECT_EQ(colour(m->_inst_naming_backspace, 8), kYellow);
    EXPECT_EQ(colour(m->_inst_naming_done), kWhite);
}

TEST_F(StartMenuTest, NameTakesSixLettersCancelErasesAndEmptyDoneDoesNothing) {
    to_naming();
    // Z takes A and each right moves one letter on, so the seventh round offers G, which a full
    // name of six refuses.
    for (int i = 0; i < 7; ++i) {
        press('Z');
        press(bw::vk::right);
    }
    EXPECT_EQ(m->_naming_name, "ABCDEF");
    press('X');
    EXPECT_EQ(m->_naming_name, "ABCDE");
    // Six presses for five letters: the last one meets an empty name and must change nothing.
    for (int i = 0; i < 6; ++i) press(bw::vk::shift);
    EXPECT_EQ(m->_naming_name, "");
    // Command 2 is Done, which leads to the confirm screen only with a name; command 0 below goes
    // back to the first screen.
    m->_choice_naming = 1;
    m->_choice_naming_command = 2;
    press('Z');
    EXPECT_EQ(m->_menu, MENU_SCREEN_NAMING);
    m->_choice_naming_command = 0;
    press('Z');
    EXPECT_EQ(m->_menu, MENU_SCREEN_FIRST);
}

TEST_F(StartMenuTest, RefusedNameGreysYesAndKeepsTheCursorOnNo) {
    to_naming();
    m->_naming_name = "Vesk";
    m->_choice_naming = 1;
    m->_choice_naming_command = 2;
    press('Z');
    ASSERT_EQ(m->_menu, MENU_SCREEN_CONFIRM);
    EXPECT_EQ(m->_confirm_valid, 0);
    EXPECT_EQ(m->_confirm_title, Lang_GetString("menu.confirm.title.vesk"));
    EXPECT_EQ(typer(m->_inst_confirm_title)->text, m->_prefix + m->_confirm_title);
    EXPECT_EQ(colour(m->_inst_confirm_yes), kDarkGrey);
    EXPECT_EQ(colour(m->_inst_confirm_no), kYellow);
    // With a refused name the cursor cannot reach Yes, and the cancel key below does not leave the
    // screen either, so No is the way out.
    press(bw::vk::right);
    EXPECT_EQ(m->_choice_confirm, 0);
    press(bw::vk::shift);
    EXPECT_EQ(m->_menu, MENU_SCREEN_CONFIRM);
    press('Z');  // No goes back to naming on a first run
    EXPECT_EQ(m->_menu, MENU_SCREEN_NAMING);
    EXPECT_EQ(m->_naming_name, "Vesk");
}

TEST_F(StartMenuTest, YesFadesToWhiteThenStartsANewGameWithTheName) {
    to_naming();
    m->_naming_name = "Wren";
    // A leftover from an earlier game, which starting a new one has to clear.
    Flag_Set(FLAG_TYPE_DYNAMIC, 5, 1);
    m->_choice_naming = 1;
    m->_choice_naming_command = 2;
    press('Z');
    ASSERT_EQ(m->_confirm_valid, 1);
    EXPECT_EQ(m->_confirm_title, Lang_GetString("menu.confirm.title"));
    EXPECT_NEAR(m->_confirm_name_x, 280, 1);  // the 270-frame glide has just begun
    press(bw::vk::right);
    EXPECT_EQ(colour(m->_inst_confirm_yes), kYellow);
    press('Z');
    ASSERT_EQ(m->_menu, MENU_SCREEN_FADE);
    fader* f = bw::instance_first<fader>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->color, kWhite);
    EXPECT_EQ(m->alarm[0], 239);  // set 240 in the key-down frame, one frame has passed
    // The alarm stood at 239, so 39 frames remain and the menu room must still be showing while
    // the name grows and glides left.
    frames(200);
    EXPECT_GT(m->_confirm_name_scale, 5);
    EXPECT_LT(m->_confirm_name_x, 220);
    EXPECT_EQ(room_name(), "room_menu");

    // Switches the countdown off and runs its event by hand, so the alarm cannot fire a second
    // time in the frame below.
    m->alarm[0] = -1;
    m->on_alarm(0);
    EXPECT_EQ(Player_GetName(), "Wren");
    // The third argument is the answer for an unset flag, so -7 shows that the 1 written earlier
    // is gone.
    EXPECT_EQ(Flag_Get(FLAG_TYPE_DYNAMIC, 5, -7).num(), -7);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_LV).num(), 25);
    EXPECT_EQ(f->color, 0);
    frame();
    EXPECT_EQ(room_name(), "room_area_0");
}

TEST_F(StartMenuTest, ContinueScreenShowsTheSummaryAndGoesToTheSavedRoom) {
    save("Moss", 754, 3);
    open();
    EXPECT_EQ(m->_mode, 1);
    EXPECT_EQ(typer(m->_inst_name)->text, m->_prefix + "Moss");
    EXPECT_EQ(typer(m->_inst_lv)->text, m->_prefix + "LV 25");
    EXPECT_EQ(typer(m->_inst_time)->text, m->_prefix + "12:34");
    EXPECT_EQ(typer(m->_inst_reset)->text, m->_prefix + "wcnm");
    EXPECT_EQ(typer(m->_inst_continue)->override_color_text[0], kYellow);
    EXPECT_EQ(typer(m->_inst_settings)->override_color_text[0], kWhite);
    // Down from Continue skips Reset, which stands to its right, and lands on Settings. Unlike on
    // the first-run screen, right does nothing there, as Practice is below.
    press(bw::vk::down);
    EXPECT_EQ(m->_choice, 2);
    press(bw::vk::right);
    EXPECT_EQ(m->_choice, 2);
    press(bw::vk::up);
    EXPECT_EQ(m->_choice, 0);
    EXPECT_EQ(typer(m->_inst_continue)->override_color_text[0], kYellow);
    press('Z');
    frame();
    EXPECT_EQ(room_name(), "room_area_0");
}

TEST_F(StartMenuTest, ContinueToAMissingRoomReportsAndStays) {
    // No room has the number 99, so the request is reported and the menu stays alive, which is why
    // m can still be read at the end.
    save("Moss", 10, 99);
    open();
    press('Z');
    frame();
    EXPECT_EQ(room_name(), "room_menu");
    EXPECT_TRUE(logged("ERROR:"));
    EXPECT_TRUE(logged("Attempt to goto an unexisting room 99"));
    EXPECT_EQ(m->_menu, MENU_SCREEN_FIRST);
}

TEST_F(StartMenuTest, ResetAsksWithTheSavedNameAndNoReturnsToContinue) {
    save("Gale", 0, 3);
    open();
    press(bw::vk::right);
    EXPECT_EQ(typer(m->_inst_reset)->override_color_text[0], kYellow);
    press('Z');
    ASSERT_EQ(m->_menu, MENU_SCREEN_CONFIRM);
    // Gale is itself a reserved name with its own title, so the reset title below shows that no
    // lookup took place.
    EXPECT_EQ(m->_naming_name, "Gale");
    EXPECT_EQ(m->_confirm_title, Lang_GetString("menu.confirm.title.reset"));
    EXPECT_EQ(m->_confirm_valid, 1);  // the reset path does not look the name up
    // The cursor starts on No. After a reset request that leads back to the continue screen, not
    // to naming as on a first run.
    press('Z');
    EXPECT_EQ(m->_menu, MENU_SCREEN_FIRST);
    EXPECT_EQ(m->_mode, 1);
    ASSERT_NE(typer(m->_inst_continue), nullptr);
}

// Every confirm title, of every length and language, stays above the big name and on screen.
TEST_F(StartMenuTest, ConfirmTitlesClearTheName) {
    for (const std::string& lang : bwtest::shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang));
        // Opened again for each language, after loading it, so that the menu is built with that
        // language's texts and font.
        open();
        bw::gfx::Font* f = bw::Assets::get().font(Lang_GetFont(Lang_GetString("font.menu.0")));
        ASSERT_NE(f, nullptr);
        std::vector<std::string> keys{"menu.confirm.title", "menu.confirm.title.reset"};
        // These are the endings of the string keys, not typed names, hence brindle with its last
        // e.
        for (const char* n : {"vesk", "belna", "thorn", "rook", "hollow", "ember", "gale", "aster", "moss", "wick",
                              "fennel", "brindle"})
            keys.push_back(std::string("menu.confirm.title.") + n);
        for (const std::string& key : keys) {
            ASSERT_TRUE(Lang_IsStringExists(key)) << lang << ": " << key;
            m->_naming_name = "WWWWWW";
            // The fields are written directly and the screen rebuilt, which shows each title
            // without typing a name that leads to it.
            m->_confirm_title = Lang_GetString(key);
            m->_menu = MENU_SCREEN_CONFIRM;
            m->on_user(MENU_EVENT_REBUILD);
            frame();
            text_typer* t = typer(m->_inst_confirm_title);
            ASSERT_NE(t, nullptr);
            // The name starts at its smallest and highest; it only grows downwards from there.
            const double name_top = m->_confirm_name_y + f->glyph(U'W').top * m->_confirm_name_scale;
            // The title may use the full width of 640 and must end a pixel above the top of the W.
            // Every row outside is reported with its language and key, and the loop goes on to the
            // next title.
            for (const std::string& o : bwtest::rows_outside(*t, {0, 0, 640, name_top - 1}))
                ADD_FAILURE() << lang << ", " << key << ": " << o;
        }
    }
}
