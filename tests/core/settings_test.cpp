// The settings file, the refusal of unreachable bindings, the settings screen, and the
// controller's hold-to-quit and lasting touch overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/fight_globals.h"
#include "core/game_settings.h"
#include "core/save_file.h"
#include "core/input_map.h"
#include "core/mobilekey.h"
#include "core/world.h"
#include "overworld/settings_menu.h"
#include "presentation/closed_captions.h"
#include "presentation/lang.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/input_script.h"
#include "support/support.h"

namespace {

using bw::InputEvent;
using bw::InputKind;

GameSettings parsed(const std::string& text, bool& ok, std::string& why) {
    GameSettings s;
    ok = Settings_Parse(text, s, why);
    return s;
}

}  // namespace

TEST(SettingsFile, RoundTripsAndRefusesDamagedTextWhole) {
    GameSettings s;
    s.language = "english";
    s.music = 30;
    s.sound = 0;
    s.fullscreen = true;
    s.scale = 2;
    s.border = true;
    s.bone_marks = true;
    s.calm_effects = true;
    s.speed = 60;
    ASSERT_TRUE(Settings_BindKey(s, INPUT_CONFIRM, 'A'));
    ASSERT_TRUE(Settings_BindPad(s, INPUT_MENU, 9));
    bool ok = false;
    std::string why;
    EXPECT_EQ(parsed(Settings_Format(s), ok, why), s);
    EXPECT_TRUE(ok) << why;
    EXPECT_EQ(parsed("", ok, why), GameSettings{});  // an empty file is all defaults
    EXPECT_TRUE(ok);
    // A byte-order mark, as some editors write, is no part of the first setting.
    EXPECT_EQ(parsed("\xEF\xBB\xBF" + Settings_Format(s), ok, why), s);
    EXPECT_TRUE(ok) << why;
    EXPECT_EQ(parsed("\xEF\xBB\xBFmusic = 30\n", ok, why).music, 30);

    // Each of these damages the file; nothing of it is taken, not even the good lines.
    const std::vector<std::string> damaged = {
        "music = 30\nmusic = 35\n",            // not a step of 10
        "music = 30\nsound = 110\n",           // above 100
        "music = 30\nspeed = 70\n",            // not one of the three speeds
        "music = 30\nscale = 0\n",             // no window of size 0
        "music = 30\nscale = 1.5\n",           // whole multiples only
        "music = 30\nfullscreen = yes\n",      //
        "music = 30\nvolume = 3\n",            // unknown setting
        "music = 30\nthis line has no equals\n",
        "music = 30\nlanguage = ../../etc\n",  // a folder name, not a path
        "language =\r\r\r\n",                  // no control characters in a folder name
        "music = 30\nkey.jump = 65\n",         // unknown input
        "music = 30\nkey.confirm =\n",         // an input left without a key
        "music = 30\nkey.confirm = 88\n",      // X is cancel's: cancel could not be told apart
        "music = 30\nkey.confirm = 27\n",      // Escape is the quit key
        "music = 30\npad.confirm = 1\n",       // B is cancel's button
        "music = 30\npad.confirm = 0 1\n",     // one button per input
        // Numbers are checked as doubles before any conversion: none of these reaches an int.
        "scale = nan\n", "scale = inf\n", "scale = -inf\n", "scale = 1e300\n", "scale = 4294967297\n",
        "music = -4294967296\n", "key.up = 1e300\n", "pad.up = nan\n", "speed = 1e-300\n",
    };
    for (const std::string& text : damaged) {
        EXPECT_EQ(parsed(text, ok, why), GameSettings{}) << text;
        EXPECT_FALSE(ok) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}

TEST(SettingsFile, BindingsThatWouldLeaveAnInputUnreachableAreRefused) {
    GameSettings s;
    const std::vector<std::pair<int, int>> refused = {
        {INPUT_CONFIRM, 'X'},              // cancel's
        {INPUT_UP, bw::vk::down},          // down's
        {INPUT_MENU, bw::vk::enter},       // confirm's
        {INPUT_CONFIRM, bw::vk::escape},   // the game's own keys
        {INPUT_CONFIRM, bw::vk::f2},
        {INPUT_CONFIRM, bw::vk::backspace},
        {INPUT_CONFIRM, 'B'},
        {INPUT_CONFIRM, 0},
        {INPUT_CONFIRM, 300},
    };
    for (const auto& [input, key] : refused) {
        EXPECT_FALSE(Settings_BindKey(s, input, key)) << input << " " << key;
        EXPECT_EQ(s, GameSettings{});
    }
    EXPECT_FALSE(Settings_BindPad(s, INPUT_CONFIRM, bw::kPadB));
    EXPECT_EQ(Settings_PadOwner(s, INPUT_CONFIRM, bw::kPadB), INPUT_CANCEL);
    EXPECT_EQ(Settings_KeyOwner(s, INPUT_CONFIRM, 'X'), INPUT_CANCEL);

    // A key an input already has, or a free one, is taken and replaces its keys.
    EXPECT_TRUE(Settings_BindKey(s, INPUT_CONFIRM, 'Z'));
    EXPECT_EQ(s.keys[INPUT_CONFIRM], std::vector<int>{'Z'});
    EXPECT_TRUE(Settings_BindKey(s, INPUT_UP, 'W'));
    EXPECT_EQ(s.keys[INPUT_UP], std::vector<int>{'W'});
    EXPECT_TRUE(Settings_BindPad(s, INPUT_CONFIRM, bw::kPadX));
    EXPECT_EQ(s.pad[INPUT_CONFIRM], bw::kPadX);
}

TEST(SettingsFile, WindowScalesAreWholeMultiplesThatFitTheDisplay) {
    EXPECT_EQ(Settings_MaxScale(1920, 1080, false), 2);  // 1280 x 960
    EXPECT_EQ(Settings_MaxScale(1920, 1080, true), 2);   // 1920 x 1080
    EXPECT_EQ(Settings_MaxScale(2560, 1440, false), 3);
    EXPECT_EQ(Settings_MaxScale(1366, 768, true), 1);
    EXPECT_EQ(Settings_MaxScale(800, 600, true), 1);  // never below 1
}

class SettingsGame : public bwtest::GameTest {
protected:
    SettingsGame() : GameTest("settings") {}
    void SetUp() override {
        Settings() = GameSettings{};
        GameTest::SetUp();
    }
    void TearDown() override {
        GameTest::TearDown();
        Settings() = GameSettings{};
    }
    settings_menu* open() {
        bw::rt().room_goto(bw::rt().room_find("room_settings"));
        frame();
        return bw::instance_first<settings_menu>();
    }
    // Every text the screen shows, in creation order.
    static std::vector<std::string> texts(settings_menu* m) {
        std::vector<std::string> out;
        for (double id : m->_texts)
            if (auto* t = bw::as<text_typer>(bw::rt().find(int(id)))) out.push_back(t->text);
        return out;
    }
    static bool shows(settings_menu* m, const std::string& what) {
        for (const std::string& t : texts(m))
            if (t.size() >= what.size() && t.compare(t.size() - what.size(), what.size(), what) == 0) return true;
        return false;
    }
    std::string file() {
        std::ifstream in(dir() / SETTINGS_FILE);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(SettingsGame, LanguageAppliesAtOnceOnTheScreenAndIsWritten) {
    settings_menu* m = open();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(shows(m, "设置"));
    press(bw::vk::right);
    EXPECT_EQ(Settings().language, "english");
    EXPECT_TRUE(shows(m, "SETTINGS"));
    EXPECT_TRUE(shows(m, "English"));
    EXPECT_EQ(Lang_GetString("menu.continue"), "Continue");
    EXPECT_NE(file().find("language = english\n"), std::string::npos);
    press(bw::vk::left);
    EXPECT_TRUE(shows(m, "设置"));
    EXPECT_EQ(Lang_GetString("menu.continue"), "继续");
}

TEST_F(SettingsGame, VolumesAreHeardAtOnceAndStopAtTheEnds) {
    settings_menu* m = open();
    press(bw::vk::down);
    for (int i = 0; i < 3; ++i) press(bw::vk::left);
    // Each step is the same change in loudness: 3 dB.
    EXPECT_DOUBLE_EQ(bw::rt().mixer().music_gain(), std::pow(10.0, -9.0 / 20));
    press(bw::vk::left);
    EXPECT_NEAR(20 * std::log10(bw::rt().mixer().music_gain()), -12.0, 1e-9);
    for (int i = 0; i < 11; ++i) press(bw::vk::left);
    EXPECT_EQ(Settings().music, 0);
    EXPECT_DOUBLE_EQ(bw::rt().mixer().music_gain(), 0);
    press(bw::vk::down);
    press(bw::vk::right);  // already at 100
    press(bw::vk::left);
    EXPECT_DOUBLE_EQ(bw::rt().mixer().sound_gain(), std::pow(10.0, -3.0 / 20));
    EXPECT_TRUE(shows(m, "90%"));
    EXPECT_NE(file().find("music = 0\nsound = 90\n"), std::string::npos);
}

// Scaling steps through Sharp, Fill and Smooth both ways round, Calm effects turns on and off;
// each shows its value at once and is written.
TEST_F(SettingsGame, ScalingAndCalmEffectsChangeAndAreWritten) {
    struct Case { int row; int key; int scaling; bool calm; const char* shown; const char* line; };
    const std::vector<Case> cases = {
        {SETTINGS_ROW_SCALING, bw::vk::right, SETTINGS_SCALING_FILL, false, "填满", "scaling = 1\n"},
        {SETTINGS_ROW_SCALING, bw::vk::right, SETTINGS_SCALING_SMOOTH, false, "平滑", "scaling = 2\n"},
        {SETTINGS_ROW_SCALING, bw::vk::right, SETTINGS_SCALING_SHARP, false, "锐利", "scaling = 0\n"},
        {SETTINGS_ROW_SCALING, bw::vk::left, SETTINGS_SCALING_SMOOTH, false, "平滑", "scaling = 2\n"},
        {SETTINGS_ROW_CALM, bw::vk::enter, SETTINGS_SCALING_SMOOTH, true, "开", "calm_effects = 1\n"},
        {SETTINGS_ROW_CALM, bw::vk::left, SETTINGS_SCALING_SMOOTH, false, "关", "calm_effects = 0\n"},
    };
    settings_menu* m = open();
    ASSERT_NE(m, nullptr);
    for (const Case& c : cases) {
        while (m->_choice != c.row) press(bw::vk::down);  // as the player goes, through the rows above
        press(c.key);
        EXPECT_EQ(Settings().scaling, c.scaling) << c.line;
        EXPECT_EQ(Settings().calm_effects, c.calm) << c.line;
        EXPECT_EQ(bw_settings_menu::value_text(c.row), c.shown) << c.line;
        EXPECT_TRUE(shows(m, c.shown)) << c.line;
        EXPECT_NE(file().find(c.line), std::string::npos) << c.line << file();
    }
}

// Settings that can't be written (here a folder stands where the file goes) are told once a run,
// as a caption and on standard error, however many changes follow; each still applies at once.
TEST_F(SettingsGame, AFailedWriteIsToldOnceInTheGameAndOnStandardError) {
    Save_ResetNotices();
    std::filesystem::create_directories(dir() / SETTINGS_FILE);
    open();
    press(bw::vk::down);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 4; ++i) press(bw::vk::left);
    const std::string err = testing::internal::GetCapturedStderr();
    frames(2);
    EXPECT_DOUBLE_EQ(bw::rt().mixer().music_gain(), Settings_VolumeGain(60));
    size_t lines = 0;
    for (size_t at = err.find(SETTINGS_FILE); at != std::string::npos; at = err.find(SETTINGS_FILE, at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << err;
    int shown = 0;
    if (closed_captions* cc = bw::instance_first<closed_captions>()) {
        const std::string caption = Lang_GetString(kSaveNoticeWriteFailed);
        for (const std::string& q : cc->_queue_text) shown += q == caption;
        for (int id : cc->_list_inst)
            if (auto* t = bw::as<text_typer>(bw::rt().find(id))) shown += t->text.find(caption) != std::string::npos;
    }
    EXPECT_EQ(shown, 1);
    Save_ResetNotices();
}

TEST_F(SettingsGame, RebindingTakesTheNextKeyAndRefusesAnotherInputsKey) {
    settings_menu* m = open();
    m->_choice = SETTINGS_ROW_CONTROLS;
    press('Z');
    ASSERT_EQ(m->_page, SETTINGS_PAGE_CONTROLS);
    press('Z');  // confirm's keyboard cell: waiting
    ASSERT_GT(m->_waiting, 0);
    press('X');  // cancel's key: refused, nothing changes
    EXPECT_EQ(m->_waiting, 0);
    EXPECT_EQ(Settings().keys[INPUT_CONFIRM], (std::vector<int>{bw::vk::enter, 'Z'}));
    EXPECT_FALSE(m->_notice.empty());
    EXPECT_EQ(m->_notice_bad, 1);

    press('Z');
    press('Q');
    EXPECT_EQ(Settings().keys[INPUT_CONFIRM], std::vector<int>{'Q'});
    frame({{InputKind::KeyDown, 'Z'}});
    EXPECT_FALSE(Input_IsPressed(INPUT_CONFIRM));  // the old key no longer confirms
    frame({{InputKind::KeyUp, 'Z'}});
    frame({{InputKind::KeyDown, 'Q'}});
    EXPECT_TRUE(Input_IsPressed(INPUT_CONFIRM));
    frame({{InputKind::KeyUp, 'Q'}});

    // Escape while waiting keeps the binding; restore defaults brings Enter and Z back.
    press('Q');
    press(bw::vk::escape);
    EXPECT_EQ(m->_waiting, 0);
    EXPECT_EQ(Settings().keys[INPUT_CONFIRM], std::vector<int>{'Q'});
    m->_choice_ctl = SETTINGS_CTL_DEFAULTS;
    press('Q');
    EXPECT_EQ(Settings(), GameSettings{});
    frame({{InputKind::KeyDown, 'Z'}});
    EXPECT_TRUE(Input_IsPressed(INPUT_CONFIRM));
}

TEST_F(SettingsGame, TheOverlayPressesTheReboundKeys) {
    ASSERT_TRUE(Settings_BindKey(Settings(), INPUT_CONFIRM, 'A'));
    Settings_ApplyBindings(true);
    bw::instance_create<Mobilekey>(0, 0);
    frame({{InputKind::TouchDown, 0, 0, 600, 440}});
    frame();
    EXPECT_TRUE(bw::keyboard_check('A'));
    EXPECT_TRUE(Input_IsPressed(INPUT_CONFIRM));
}

TEST_F(SettingsGame, CancelAndBackLeaveForTheStartMenu) {
    for (int way = 0; way < 2; ++way) {
        settings_menu* m = open();
        ASSERT_NE(m, nullptr);
        if (way == 0) {
            press(bw::vk::shift);
        } else {
            m->_choice = SETTINGS_ROW_BACK;
            press(bw::vk::enter);
        }
        EXPECT_EQ(bw::rt().room_def(bw::rt().room())->name, "room_menu") << way;
    }
}

TEST_F(SettingsGame, EscapeHeldAboutASecondQuitsAndATapDoesNot) {
    world* w = bw::instance_first<world>();
    ASSERT_NE(w, nullptr);
    frame({{InputKind::KeyDown, bw::vk::escape}});
    frames(10);
    frame({{InputKind::KeyUp, bw::vk::escape}});
    frames(100);
    EXPECT_TRUE(bw::rt().running());
    frame({{InputKind::KeyDown, bw::vk::escape}});
    frames(world::kEscapeQuitFrames - 2);
    EXPECT_TRUE(bw::rt().running());
    frame();
    EXPECT_FALSE(bw::rt().running());
}

TEST_F(SettingsGame, TheTouchOverlayLastsAcrossRoomChanges) {
    press(bw::vk::backspace);
    ASSERT_EQ(bw::instance_number<Mobilekey>(), 1);
    bw::rt().room_goto(bw::rt().room_find("room_settings"));
    frames(2);
    EXPECT_EQ(bw::instance_number<Mobilekey>(), 1);
    press(bw::vk::backspace);  // one press turns it off again
    EXPECT_EQ(bw::instance_number<Mobilekey>(), 0);
}

// Every text of both pages, in every shipped language, stays on the screen and in its column:
// labels end before the values (and the soul cursor) start, keyboard cells before the gamepad
// column, the notice above the hint. Each state is checked as the player would reach it.
TEST_F(SettingsGame, EveryTextStaysInsideItsColumnInEveryLanguage) {
    struct Box { double x, y, w; std::string text; };
    auto boxes = [](settings_menu* m) {
        std::vector<Box> out;
        for (double id : m->_texts)
            if (auto* t = bw::as<text_typer>(bw::rt().find(int(id)))) out.push_back({t->x, t->y, t->width, t->text});
        return out;
    };
    auto check = [&](settings_menu* m, const std::string& state) {
        SCOPED_TRACE(Settings().language + ": " + state);
        const bool main = m->_page == SETTINGS_PAGE_MAIN;
        const double top = main ? SETTINGS_MAIN_TOP : SETTINGS_CTL_TOP;
        const double pitch = main ? SETTINGS_MAIN_PITCH : SETTINGS_CTL_PITCH;
        const int rows = main ? SETTINGS_ROWS : SETTINGS_CTL_ROWS;
        double hint_y = 480, notice_y = 0, last_row_y = 0;
        for (const Box& b : boxes(m)) {
            SCOPED_TRACE(b.text);
            EXPECT_GE(b.x, 8);
            EXPECT_LE(b.x + b.w, 632);
            EXPECT_LE(b.y, 472 - 16);
            const int row = int(std::floor((b.y - top) / pitch));
            const bool on_row = b.y >= top && row < rows && b.y == top + pitch * row;
            if (main && on_row && b.x == SETTINGS_LABEL_X) {
                EXPECT_LE(b.x + b.w, SETTINGS_VALUE_X - 8);
            }
            if (!main && on_row && row < SETTINGS_CTL_DEFAULTS && b.x == SETTINGS_CTL_LABEL_X) {
                EXPECT_LE(b.x + b.w, SETTINGS_KEY_X - SETTINGS_CURSOR_GAP - 4);
            }
            if (!main && on_row && row < SETTINGS_CTL_DEFAULTS && b.x == SETTINGS_KEY_X) {
                EXPECT_LE(b.x + b.w, SETTINGS_PAD_X - SETTINGS_CURSOR_GAP - 4);
            }
            if (on_row) last_row_y = std::max(last_row_y, b.y);
            if (!on_row && b.y > 400 && b.x != SETTINGS_LABEL_X - 32) hint_y = b.y;
            if (b.x == SETTINGS_LABEL_X - 32) notice_y = b.y;
        }
        // Rows are two glyphs tall (32 px), the notice and the hint one (16 px and its leading).
        if (notice_y > 0) {
            EXPECT_GE(notice_y, last_row_y + 32);
            EXPECT_GE(hint_y, notice_y + 19);
        }
        EXPECT_GE(hint_y, last_row_y + 32);
    };
    const auto keys = Settings_Defaults().keys;
    ASSERT_GE(Lang_GetNumber(), 2);
    for (int id = 0; id < Lang_GetNumber(); ++id) {
        Settings() = GameSettings{};
        Settings().language = Lang_GetName(id);
        Settings().scale = 2;
        Settings().border = true;  // the widest window value
        Settings_ApplyLanguage();
        settings_menu* m = open();
        ASSERT_NE(m, nullptr);
        for (int r = 0; r < SETTINGS_ROWS; ++r) {
            check(m, "row " + std::to_string(r));
            press(bw::vk::down);
        }
        m->_choice = SETTINGS_ROW_CONTROLS;
        press(bw::vk::enter);
        ASSERT_EQ(m->_page, SETTINGS_PAGE_CONTROLS);
        for (int r = 0; r < SETTINGS_CTL_ROWS; ++r) {
            for (int col : {0, 1}) {
                press(col ? bw::vk::right : bw::vk::left);
                check(m, "controls row " + std::to_string(r) + " column " + std::to_string(col));
                if (r >= SETTINGS_CTL_DEFAULTS) continue;
                press(bw::vk::enter);
                check(m, "waiting on row " + std::to_string(r) + " column " + std::to_string(col));
                press(bw::vk::escape);
                check(m, "kept");
            }
            press(bw::vk::down);
        }
        // The notices: each other input named as the owner, a reserved key, a new key, the defaults.
        m->_choice_ctl = 0;
        m->_column = 0;
        for (int input = 0; input < SETTINGS_INPUTS; ++input) {
            if (input == INPUT_CONFIRM) continue;
            m->bind(keys[size_t(input)].front());
            check(m, "taken by input " + std::to_string(input));
        }
        m->bind('B');
        check(m, "reserved");
        m->bind('Q');
        check(m, "bound");
        m->_choice_ctl = SETTINGS_CTL_DEFAULTS;
        press('Q');
        check(m, "restored");
    }
}

// Opened under a resting pointer the screen stays on its first row (Right changes the language,
// not the window) until the mouse moves; then the row under it is chosen.
TEST_F(SettingsGame, OpensOnTheFirstRowUntilTheMouseMoves) {
    const double y = SETTINGS_MAIN_TOP + SETTINGS_MAIN_PITCH * SETTINGS_ROW_SCALE + 8;
    frame({{InputKind::MouseMove, 0, 0, 200, y}});
    settings_menu* m = open();
    frames(3);
    EXPECT_EQ(m->_choice, 0);
    frame({{InputKind::MouseMove, 0, 0, 201, y}});
    EXPECT_EQ(m->_choice, SETTINGS_ROW_SCALE);
}

// While a key is awaited the controller's hot keys stand aside: F2, F4 and Backspace are refused
// with the page's message and do nothing else (no restart, no fullscreen, no touch overlay).
TEST_F(SettingsGame, AwaitingAKeyTheHotKeysAreOnlyCandidates) {
    settings_menu* m = open();
    m->_choice = SETTINGS_ROW_CONTROLS;
    press('Z');
    for (int key : {bw::vk::f2, bw::vk::f4, bw::vk::backspace}) {
        press('Z');  // confirm's keyboard cell: waiting
        frames(3);
        ASSERT_GT(m->_waiting, 0);
        const double restarts = f2;
        press(key);
        ASSERT_EQ(bw::instance_first<settings_menu>(), m) << key << " left the screen";
        EXPECT_EQ(m->_waiting, 0) << key;
        EXPECT_EQ(m->_notice_bad, 1) << key;
        EXPECT_EQ(f2, restarts) << key;
        EXPECT_FALSE(bw::rt().fullscreen) << key;
        EXPECT_EQ(bw::instance_number<Mobilekey>(), 0) << key;
        EXPECT_EQ(Settings().keys[INPUT_CONFIRM], (std::vector<int>{bw::vk::enter, 'Z'})) << key;
    }
    // Out of the wait they are hot keys again.
    press(bw::vk::backspace);
    EXPECT_EQ(bw::instance_number<Mobilekey>(), 1);
}

// The window never opens larger than the display it is on, a stored scale of 16 included.
TEST(SettingsWindow, AStoredScaleNeverMakesTheWindowLargerThanTheDisplay) {
    struct Case { int dw, dh; bool border; int want; };
    for (const Case c : {Case{1366, 728, false, 1}, Case{2560, 1400, false, 2}, Case{3840, 2120, false, 4},
                         Case{1920, 1040, true, 1}, Case{3840, 2120, true, 3}}) {
        Settings() = GameSettings{};
        Settings().scale = 16;
        Settings().border = c.border;
        Settings_SetDisplaySize(c.dw, c.dh);
        EXPECT_EQ(Settings_WindowScale(), c.want) << c.dw << "x" << c.dh << (c.border ? " with the border" : "");
    }
    Settings() = GameSettings{};
    Settings_SetDisplaySize(0, 0);
}
