// Screens as the player sees them: the rendered frame, read pixel by pixel, holds every text
// inside its box and clear of the box's frame, in every shipped language.
// BW_SCREEN_DIR=DIR keeps each frame looked at as DIR/<screen>_<language>.png.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/battle_probe.h"
#include "support/boss_fixture.h"

#include "battle/battle_menu.h"
#include "core/flag.h"
#include "core/player.h"
#include "gfx/image.h"
#include "gfx/sprite_text.h"
#include "overworld/start_menu.h"
#include "overworld/char_player.h"
#include "overworld/ui_menu.h"
#include "overworld/ui_save.h"
#include "overworld/settings_menu.h"
#include "battle/gameover.h"
#include "boss/logo.h"
#include "boss/turn_kit.h"
#include "core/game_settings.h"
#include "presentation/typer_fonts.h"

namespace {

using bwtest::BossTest;

// Every sprite the game ships, numbered ones at their numbers, as the boot loader reads them.
void load_all_sprites() {
    bw::Assets& a = bw::Assets::get();
    for (const auto& e : std::filesystem::directory_iterator(std::string(BW_SOURCE_DIR) + "/assets/sprites")) {
        const std::string name = e.path().stem().string();
        bw::gfx::Sprite s;
        if (e.path().extension() != ".txt" || a.sprite_id(name) >= 0 || !bw::gfx::load_sprite_text(e.path().string(), s))
            continue;
        a.add_sprite(std::move(s));
    }
    battle_probe::load_art({});  // the one generated sprite
}

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

uint32_t rgb(const bw::gfx::Image& img, int x, int y) { return img.at(x, y) & 0xFFFFFFu; }

// A box as drawn: the outer edge of its frame (both corners inside) and the frame's width.
struct Frame {
    int x0, y0, x1, y1, width;
};

// What the frame shows of the texts in it: a line that runs onto the frame changes its pixels
// (coloured text, a shadow) or touches the gap of `gap` pixels kept inside it; one that runs past
// it shows beside it, in the `beside` pixels left and right of it. Answers the faults found and
// counts the ink inside.
std::vector<std::string> frame_faults(const bw::gfx::Image& img, const Frame& f, int gap, int beside, long& ink) {
    std::vector<std::string> out;
    auto note = [&out](const std::string& what, int x, int y, uint32_t c) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "%06X", unsigned(c));
        if (out.size() < 6) out.push_back(what + " at (" + std::to_string(x) + ", " + std::to_string(y) + "): " + colour);
    };
    ink = 0;
    for (int y = f.y0; y <= f.y1; ++y)
        for (int x = std::max(0, f.x0 - beside); x <= std::min(img.w - 1, f.x1 + beside); ++x) {
            const uint32_t c = rgb(img, x, y);
            const int in_x = std::min(x - f.x0, f.x1 - x), in_y = std::min(y - f.y0, f.y1 - y);
            const int in = std::min(in_x, in_y);  // pixels from the outer edge, negative outside
            if (in < 0) {
                if (c != kBlack) note("ink beside the box", x, y, c);
            } else if (in < f.width) {
                if (c != kWhite) note("the frame is broken", x, y, c);
            } else if (in < f.width + gap) {
                if (c != kBlack) note("ink touches the frame", x, y, c);
            } else {
                ink += c != kBlack;
            }
        }
    return out;
}

void keep(const std::string& name) {
    if (const char* dir = std::getenv("BW_SCREEN_DIR"))
        bw::gfx::save_png(std::string(dir) + "/" + name + ".png", bw::rt().game_image());
}

class ScreenText : public BossTest {
protected:
    ScreenText() : BossTest("screen_text") {}
    void SetUp() override {
        load_all_sprites();
        BossTest::SetUp();
    }
    // Whether a typer on screen is typing a text that starts so.
    static bool typed(const std::string& start) {
        bool found = false;
        bw::with_each<text_typer>([&](text_typer* t) { found = found || t->text.find(start) != std::string::npos; });
        return found;
    }
    // Frames until every typer has typed all it can before a pause or its end.
    void type_out() {
        for (int n = 0; n < 2000; ++n) {
            bool busy = false;
            bw::with_each<text_typer>([&](text_typer* t) {
                busy = busy || (t->_paused == 0 && t->_char_proc <= double(t->text.size()));
            });
            if (!busy) break;
            frame();
        }
        frames(2);
    }
    // The frame as it is now: saved when asked, then read. `beside` is 0 where the box stands on
    // a picture: a text can leave it only across the gap inside the frame.
    void expect_inside(const std::string& name, const Frame& f, long min_ink, int beside = 0) {
        keep(name);
        long ink = 0;
        for (const std::string& fault : frame_faults(bw::rt().game_image(), f, 2, beside, ink))
            ADD_FAILURE() << name << ": " << fault;
        EXPECT_GE(ink, min_ink) << name << ": the text is missing";
    }
};

// The battle board at its menu size: 5 px of white from (32, 250) to (607, 389).
constexpr Frame kBoard{32, 250, 607, 389, 5};

TEST_F(ScreenText, BattleBoardTextsStayInsideTheBoard) {
    for (const std::string& lang : bwtest::shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang));
        enter_battle();
        body_at_rest();
        for (const char* key : {"boss.turn4.menu", "boss.turn6.menu"}) {
            Battle_SetMenuDialog(Lang_GetString(key));
            Battle_SetState(BATTLE_STATE_MENU);
            type_out();
            expect_inside(std::string(key) + "_" + lang, kBoard, 300, 20);
        }
        // ACT, the boss, Check: typed into the board at every turn but the last, which has two pages.
        for (double turn : {4, 8}) {
            Battle_SetTurnNumber(turn);
            Battle_SetState(BATTLE_STATE_MENU);
            frame();
            while (Battle_GetMenuChoiceButton() != BATTLE_MENU_BUTTON_ACT) press(bw::vk::right);
            for (int i = 0; i < 3; ++i) press('Z');
            type_out();
            const std::string name = "check_turn" + std::to_string(int(turn)) + "_" + lang;
            EXPECT_TRUE(typed(Vesk_CheckText(turn).substr(0, 8))) << name;
            expect_inside(name, kBoard, 1000, 20);
            if (turn == 8) {
                press('Z');
                type_out();
                expect_inside(name + "_page2", kBoard, 300, 20);
            }
        }
    }
}

// The title's settings panel at its full size: 5 px of white from (85, 55) to (555, 305).
constexpr Frame kTitlePanel{85, 55, 555, 305, 5};

// The overworld street without its boss scene, the player standing in it.
class OverworldScreenText : public ScreenText {
protected:
    void SetUp() override {
        ScreenText::SetUp();
        bw::rt().room_goto(bw::rt().room_find("room_area_0"));
        frame();
        bw::instance_destroy_all(bw::TypeRegistry::get().find("char_vesk")->id);
        frames(5);
    }
};

// The save screen's box: 6 px of white from (108, 118) to (531, 291).
constexpr Frame kSaveBox{108, 118, 531, 291, 6};

TEST_F(OverworldScreenText, SaveScreenTextsStayInsideTheBox) {
    for (const std::string& lang : bwtest::shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang));
        // A summary on disk with the widest name, level and play time the screen shows.
        Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_NAME, "WWWWWW");
        Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_TIME, 1e12);
        Player_SetLv(20);
        Player_Save(0);
        bw::instance_create<ui_save>(0, 0);
        frames(3);
        expect_inside("save_" + lang, kSaveBox, 500);
        press('Z');
        frames(2);
        expect_inside("saved_" + lang, kSaveBox, 500);
        press('Z');
        frames(2);
        EXPECT_EQ(bw::instance_number<ui_save>(), 0);
    }
}

// The statistics of the overworld menu, with a six-letter name and four-digit counters, and the
// small summary box beside it (low on the screen when the player stands high): 6 px of white from
// (188, 52) to (533, 469) and from (32, 52 or 322), 142 by 110.
TEST_F(OverworldScreenText, StatisticsStayInsideTheirBoxes) {
    for (const std::string& lang : bwtest::shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang));
        Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_NAME, "WWWWWW");
        Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_GOLD, 9999);
        Player_SetKills(999);
        Player_SetExp(9999);
        Player_SetHpMax(9999);
        Player_SetHp(9999);
        if (bw::Instance* p = bw::instance_first<char_player>()) bw::as<char_player>(p)->moveable = 1;
        press(bw::vk::control);
        ui_menu* m = bw::instance_first<ui_menu>();
        ASSERT_NE(m, nullptr) << lang;
        press(bw::vk::down);
        press('Z');
        ASSERT_EQ(m->_menu, 3) << lang;
        frame();
        expect_inside("stat_" + lang, {188, 52, 533, 469, 6}, 2000);
        const int top = m->_top > 0.5 ? 322 : 52;
        expect_inside("stat_summary_" + lang, {32, top, 173, top + 109, 6}, 300);
        press('X');
        press('X');
        ASSERT_EQ(bw::instance_number<ui_menu>(), 0) << lang;
    }
}

// The title's settings panel with counters read from a save as 1e308 (the panel cuts what passes
// its inside, so a counter too long would be cut at the frame rather than cross it).
TEST_F(ScreenText, TitlePanelCountersStayInsideThePanel) {
    for (const std::string& lang : bwtest::shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang));
        bw::rt().room_goto(bw::rt().room_find("room_logo"));
        frame();
        die = f2 = 1e308;
        press('O');
        frames(400);  // the panel has grown to its full size
        keep("title_panel_" + lang);
        expect_inside("title_panel_" + lang, kTitlePanel, 1500);
    }
}

// The notice about flashing lights fits its box in every language, with the title's hints shown.
TEST_F(ScreenText, FlashNoticeStaysInsideItsBox) {
    const Frame box{kNoticeLeft, kNoticeTop, kNoticeRight, kNoticeBottom, kNoticeFrame};
    for (const std::string& lang : bwtest::shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang));
        Settings().flash_notice_seen = 0;
        bw::rt().room_goto(bw::rt().room_find("room_logo"));
        frames(250);
        expect_inside("title_notice_" + lang, box, 1500, 6);
    }
    Settings().flash_notice_seen = -1;
}

// The rows of the screen holding ink, as first and last row; {-1, -1} for none.
std::pair<int, int> ink_rows(const bw::gfx::Image& img, const bw::gfx::Image* less = nullptr) {
    std::pair<int, int> r{-1, -1};
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (rgb(img, x, y) != kBlack && (!less || rgb(*less, x, y) == kBlack)) {
                if (r.first < 0) r.first = y;
                r.second = y;
                break;
            }
    return r;
}

// The confirm screen of the start menu: the title over the big name, with a clear row between
// them when the name is at its highest (it only moves down and grows from there).
TEST_F(ScreenText, ConfirmTitlesStayAboveTheName) {
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_NAME, "WWWWWW");
    Player_Save(0);
    for (const std::string& lang : bwtest::shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang));
        bw::rt().room_goto(bw::rt().room_find("room_menu"));
        frame();
        menu* m = bw::instance_first<menu>();
        ASSERT_NE(m, nullptr);
        // As the player reaches it: right to the reset choice, confirm.
        press(bw::vk::right);
        press('Z');
        ASSERT_EQ(m->_menu, MENU_SCREEN_CONFIRM) << lang;
        ASSERT_EQ(m->_confirm_title, Lang_GetString("menu.confirm.title.reset"));
        std::vector<std::string> keys{"menu.confirm.title.reset", "menu.confirm.title"};
        for (const char* n : {"vesk", "belna", "thorn", "rook", "hollow", "ember", "gale", "aster", "moss", "wick",
                              "fennel", "brindle"})
            keys.push_back(std::string("menu.confirm.title.") + n);
        for (const std::string& key : keys) {
            // The same first frame of the screen twice: without its title, then with it.
            bw::gfx::Image name_only;
            for (bool titled : {false, true}) {
                m->_confirm_title = Lang_GetString(key);
                m->on_user(MENU_EVENT_REBUILD);
                if (auto* t = bw::as<text_typer>(bw::rt().find(int(m->_inst_confirm_title))))
                    for (int g : t->_list_inst)
                        if (bw::Instance* i = bw::rt().find(g)) i->visible = titled;
                frame();
                if (!titled) name_only = bw::rt().game_image();
            }
            const std::string shot = key.substr(std::string("menu.confirm.").size()) + "_" + lang;
            keep(shot);
            const auto name = ink_rows(name_only), title = ink_rows(bw::rt().game_image(), &name_only);
            ASSERT_GE(name.first, 0) << shot << ": no name";
            ASSERT_GE(title.first, 0) << shot << ": no title";
            EXPECT_GT(title.first, 0) << shot << ": the title starts above the screen";
            EXPECT_LT(title.second + 1, name.first) << shot << ": the title reaches row " << title.second
                                                    << ", the name starts at row " << name.first;
        }
    }
}

}  // namespace

// ---- screens that breathe --------------------------------------------------------------------

namespace {

// The rows of a region that hold ink (anything but black), as runs [top, bottom].
std::vector<std::pair<int, int>> ink_rows(const bw::gfx::Image& img, int x0, int x1, int y0, int y1) {
    std::vector<std::pair<int, int>> out;
    for (int y = y0; y <= y1; ++y) {
        bool ink = false;
        for (int x = x0; x <= x1 && !ink; ++x) ink = rgb(img, x, y) != kBlack;
        if (!ink) continue;
        if (!out.empty() && out.back().second == y - 1) out.back().second = y;
        else out.push_back({y, y});
    }
    return out;
}

// The middle of a text's body in one colour: from its first row of ink to its last row that
// holds a third of the fullest row's ink, so descenders' thin tails do not pull it down (-1 when
// there is none).
double middle_of(const bw::gfx::Image& img, int x0, int x1, int y0, int y1, uint32_t colour) {
    std::vector<int> count(size_t(y1 - y0 + 1), 0);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) count[size_t(y - y0)] += rgb(img, x, y) == colour;
    const int most = *std::max_element(count.begin(), count.end());
    int top = -1, bottom = -1;
    for (int y = y0; y <= y1; ++y) {
        if (count[size_t(y - y0)] > 0 && top < 0) top = y;
        if (most > 0 && count[size_t(y - y0)] * 3 >= most) bottom = y;
    }
    return top < 0 ? -1 : (top + bottom) / 2.0;
}

constexpr uint32_t kYellowInk = 0x00FFFF, kRedInk = 0x0000FF;

}  // namespace

// The start menu's Practice row stands on Settings' row, clear of the credit lines; the settings
// and controls pages keep their rows apart and the heart on the middle of its row.
TEST_F(ScreenText, MenuAndSettingsRowsBreathe) {
    for (const std::string& lang : bwtest::shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang));
        bw::rt().room_goto(bw::rt().room_find("room_menu"));
        frames(3);
        keep("menu_" + lang);
        const bw::gfx::Image& img = bw::rt().game_image();
        // Settings and Practice share the row from 384; the credit lines start below it.
        const auto settings = ink_rows(img, 170, 380, 380, 479), practice = ink_rows(img, 390, 639, 380, 436);
        ASSERT_FALSE(practice.empty()) << lang;
        ASSERT_GE(settings.size(), 2u) << lang << ": the row and the credit lines";
        EXPECT_EQ(practice.front().first, settings.front().first) << lang << ": Practice on Settings' row";
        EXPECT_GE(settings[1].first - practice.back().second, 12) << lang << ": room above the credit lines";

        for (const double page : {double(SETTINGS_PAGE_MAIN), double(SETTINGS_PAGE_CONTROLS)}) {
            bw::rt().room_goto(bw::rt().room_find("room_settings"));
            frames(2);
            settings_menu* m = bw::instance_first<settings_menu>();
            ASSERT_NE(m, nullptr);
            if (page == SETTINGS_PAGE_CONTROLS) {  // through the Controls row, as the player goes
                m->_choice = SETTINGS_ROW_CONTROLS;
                press('Z');
                ASSERT_EQ(m->_page, SETTINGS_PAGE_CONTROLS);
                m->_choice_ctl = 0;
                press(bw::vk::down);  // back on the first row; the page is drawn afresh
                press(bw::vk::up);
            }
            frames(2);
            const bool main = page == SETTINGS_PAGE_MAIN;
            keep(std::string(main ? "settings_" : "controls_") + lang);
            // The labels' column: every row its own run of ink, 4 px or more from the next, and
            // the last as far from the hint under them.
            const int lx = int(main ? SETTINGS_LABEL_X : SETTINGS_CTL_LABEL_X);
            const double top = main ? SETTINGS_MAIN_TOP : SETTINGS_CTL_TOP;
            const size_t n = size_t(main ? SETTINGS_ROWS : SETTINGS_CTL_ROWS);
            const auto rows = ink_rows(img, lx, lx + 150, int(top) - 4, 479);
            ASSERT_EQ(rows.size(), n + 1) << lang << (main ? " settings" : " controls") << ": the rows and the hint";
            for (size_t i = 0; i < n; ++i)
                EXPECT_GE(rows[i + 1].first - rows[i].second, 4) << lang << (main ? " settings" : " controls")
                                                                << ": rows " << i << " and " << i + 1;
            EXPECT_LE(rows[n].second, 474) << lang << ": the hint inside the screen";
            // The heart's middle on the middle of the selected (yellow) label.
            const double heart = middle_of(img, 0, 639, int(top) - 8, int(top) + 40, kRedInk);
            const double label = middle_of(img, lx, lx + 150, int(top) - 4, int(top) + 36, kYellowInk);
            EXPECT_NEAR(heart, label, 3) << lang << (main ? " settings" : " controls");
        }
    }
}

// The closing lines of the game-over screen never touch, and the restart hint sits below them.
TEST_F(ScreenText, GameOverLinesAndHintStandApart) {
    for (const std::string& lang : bwtest::shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang));
        bw::rt().room_goto(bw::rt().room_find("room_gameover"));
        frames(40 + 80 + 100 + kGameoverHintDelay + 70);
        keep("gameover_" + lang);
        const bw::gfx::Image& img = bw::rt().game_image();
        const auto rows = ink_rows(img, 0, 639, 296, 479);
        ASSERT_EQ(rows.size(), 5u) << lang << ": four lines and the hint";
        for (size_t i = 0; i + 1 < rows.size(); ++i)
            EXPECT_GE(rows[i + 1].first - rows[i].second, 3) << lang << ": lines " << i << " and " << i + 1;
    }
}

// The boss's speech is pixel art in every language: in English its letters come from a bitmap face
// of their own (the brush face's Latin letters are smoothed), so the bubble holds only black and
// white; the Chinese speech keeps the brush face, as the narration's wide glyphs keep theirs.
TEST_F(ScreenText, TheBossSpeechIsPixelArtInEnglish) {
    ASSERT_TRUE(bwtest::load_language("english"));
    Settings().language = "english";
    Settings_ApplyLanguage();
    enter_battle();
    body_at_rest();
    bw::Instance* b = turnkit::speech("{voice 2}{font 3}{speed 0}Then welcome to Greywall.");
    ASSERT_NE(b, nullptr);
    frames(60);
    keep("speech_english");
    const bw::gfx::Image& img = bw::rt().game_image();
    long ink = 0, grey = 0;
    for (int y = 82; y <= 160; ++y)
        for (int x = 422; x <= 606; ++x) {
            const uint32_t c = rgb(img, x, y);
            ink += c == kBlack;
            grey += c != kBlack && c != kWhite;
        }
    EXPECT_GT(ink, 100) << "the speech is drawn";
    EXPECT_EQ(grey, 0) << "smoothed letters in the bubble";
    const TyperFontGroup g = TyperFonts_Group(3);
    EXPECT_NE(g.slot[0].font, TyperFonts_Group(1).slot[0].font) << "apart from the narration's face";
    Settings().language = "chinese";
    Settings_ApplyLanguage();
}

// The settings hint mixes bracketed keys and words: in Chinese the wide glyphs' ink keeps the
// middle of the brackets' ink, within a pixel.
TEST_F(ScreenText, TheSettingsHintKeepsOneMiddle) {
    ASSERT_TRUE(bwtest::load_language("chinese"));
    bw::rt().room_goto(bw::rt().room_find("room_settings"));
    frames(3);
    keep("settings_hint_chinese");
    const bw::gfx::Image& img = bw::rt().game_image();
    // The hint's marks from the left: "[", the key, "]", then the first word's wide glyphs.
    int x = 0;
    while (x < 640 && ink_rows(img, x, x, 440, 479).empty()) ++x;
    const int bracket_from = x;
    while (x < 640 && !ink_rows(img, x, x, 440, 479).empty()) ++x;  // "[Z]" is one run of ink
    const int bracket_to = x - 1;
    while (x < 640 && ink_rows(img, x, x, 440, 479).empty()) ++x;
    const int word_from = x;
    ASSERT_LT(word_from, 600);
    auto middle = [&img](int x0, int x1) {
        const auto rows = ink_rows(img, x0, x1, 440, 479);
        return rows.empty() ? -1.0 : (rows.front().first + rows.back().second) / 2.0;
    };
    EXPECT_NEAR(middle(word_from, word_from + 30), middle(bracket_from, bracket_to), 1.0);
}
