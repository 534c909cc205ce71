// Save data and the save folder as outside input: markup in saved names, writes that try to leave
// the work folder, a save folder that carries its own locale, folders that can't be written,
// damaged and out-of-range saves, oversized names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/fight_globals.h"
#include "boss/logo.h"
#include "core/flag.h"
#include "core/save_file.h"
#include "overworld/start_menu.h"
#include "presentation/closed_captions.h"
#include "presentation/console_cmd.h"
#include "presentation/glyph.h"
#include "presentation/lang.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/files.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

class Saves : public bwtest::ConsoleGameTest {
protected:
    Saves() : ConsoleGameTest("saves") {}
    void SetUp() override {
        Save_ResetNotices();
        ConsoleGameTest::SetUp();
        outside = dir().parent_path() / ("bw_saves_outside_" + std::to_string(::getpid()));
        fs::remove_all(outside);
        fs::create_directories(outside);
    }
    void TearDown() override {
        ConsoleGameTest::TearDown();
        fs::remove_all(outside);
        Save_ResetNotices();
    }
    // A fresh game start, as after a restart: the title reads the save files again.
    void restart() {
        bw::reset_runtime();
        bw::rt().start();
        frames(3);
    }
    // What a typer shows: the text of its glyphs in order (spaces are gaps, not glyphs).
    static std::string no_spaces(std::string s) {
        std::erase(s, ' ');
        return s;
    }
    static std::string shown(text_typer* t) {
        std::string s;
        for (int id : t->_list_inst)
            if (text_single* g = bw::as<text_single>(bw::rt().find(id))) s += g->text;
        return s;
    }
    // Captions queued or on screen that carry `text`.
    int captions_with(const std::string& text) {
        int n = 0;
        closed_captions* cc = bw::instance_first<closed_captions>();
        if (!cc) return -1;
        for (const std::string& q : cc->_queue_text) n += q == text;
        for (int id : cc->_list_inst)
            if (text_typer* t = bw::as<text_typer>(bw::rt().find(id))) n += t->text.find(text) != std::string::npos;
        return n;
    }
    bool logged_part(const std::string& part) const {
        for (const std::string& l : sink.lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    void write_info_name(const std::string& name) {
        Flag_Set(FLAG_TYPE_INFO, FLAG_INFO_NAME, name);
        ASSERT_EQ(Flag_Save(FLAG_TYPE_INFO), 1);
        Flag_Clear(FLAG_TYPE_INFO);
    }
    fs::path outside;
};

// --- paths ---

TEST_F(Saves, MarkupInASavedNameIsShownAsItsCharactersAndRunsNothing) {
    const fs::path target = outside / "pwned";
    write_info_name("{script `Flag_Save` 0 `" + target.string() + "`}");
    bw::rt().room_goto(bw::rt().room_find("room_menu"));
    frames(2);
    menu* m = bw::instance_first<menu>();
    ASSERT_NE(m, nullptr);
    text_typer* name = bw::as<text_typer>(bw::rt().find(int(m->_inst_name)));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(shown(name), "{scrip");  // six letters, as the naming screen allows, and no command
    EXPECT_FALSE(fs::exists(target));

    // The same holds for any length: plain text is never markup.
    const std::vector<std::string> texts = {
        "{script `Flag_Save` 0 `" + target.string() + "`}", "a&b", "\\{x}", "`{end}`", "{", "}\\", "&&{clear}"};
    for (const std::string& s : texts) {
        text_typer* t = bw::instance_create<text_typer>(0, 0, 0);
        t->text = "{instant true}" + TextTyper_Plain(s);
        t->on_user(TEXT_TYPER_EVENT_TYPE_NOW);
        EXPECT_EQ(shown(t), no_spaces(s));
        // Passed through a backtick argument and inserted back, it is still plain.
        text_typer* u = bw::instance_create<text_typer>(0, 0, 0);
        u->text = "{instant true}{define `N` " + TextTyper_Arg(TextTyper_Plain(s)) + "}{insert N}";
        u->on_user(TEXT_TYPER_EVENT_TYPE_NOW);
        EXPECT_EQ(shown(u), no_spaces(s));
    }
    EXPECT_FALSE(fs::exists(target));
}

// Every value of the slot summary reaches the start menu as plain text of a size it has room for:
// markup in the LV slot runs nothing and is cut to six letters, huge numbers are shown by their
// order of magnitude, a huge play time is no conversion.
TEST_F(Saves, TheSummaryShowsEverySavedValueAsPlainTextThatFits) {
    const fs::path target = outside / "pwned";
    struct Case { bw::value lv, time; std::string lv_shown, time_shown; };
    const Case cases[] = {
        {bw::value("{script `Flag_Save` 0 `" + target.string() + "`}"), 754, "LV{scrip", "12:34"},
        {bw::value("&{clear}\\{sleep 9999}"), 59, "LV&{clea", "0:59"},
        {bw::value("\\{a}"), 60, "LV\\{a}", "1:00"},
        {1e308, 1e308, "LV1e308", "999:59"},
        {-1e300, -1e308, "LV-1e300", "0:00"},
        {123456789, 3600, "LV1e8", "60:00"},
        {std::nan(""), std::nan(""), "LVNaN", "0:00"},
        {19, std::numeric_limits<double>::infinity(), "LV19", "999:59"},
    };
    for (const Case& c : cases) {
        Flag_Clear(FLAG_TYPE_INFO);
        Flag_Set(FLAG_TYPE_INFO, FLAG_INFO_NAME, "Moss");
        Flag_Set(FLAG_TYPE_INFO, FLAG_INFO_LV, c.lv);
        Flag_Set(FLAG_TYPE_INFO, FLAG_INFO_TIME, c.time);
        ASSERT_EQ(Flag_Save(FLAG_TYPE_INFO), 1);
        Flag_Clear(FLAG_TYPE_INFO);
        bw::rt().room_goto(bw::rt().room_find("room_menu"));
        frames(2);
        menu* m = bw::instance_first<menu>();
        ASSERT_NE(m, nullptr);
        text_typer* lv = bw::as<text_typer>(bw::rt().find(int(m->_inst_lv)));
        text_typer* time = bw::as<text_typer>(bw::rt().find(int(m->_inst_time)));
        ASSERT_NE(lv, nullptr);
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(shown(lv), no_spaces(c.lv_shown)) << c.lv_shown;
        EXPECT_EQ(shown(time), c.time_shown) << c.time_shown;
        EXPECT_EQ(m->_menu, MENU_SCREEN_FIRST);  // nothing froze or left the menu
        bw::rt().room_goto(bw::rt().room_find("room_logo"));
        frames(2);
    }
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(Saves, FlagFilesOutsideTheWorkFolderAreRefusedWithALineAndZero) {
    fs::create_symlink(outside, dir() / "link");
    put(outside / "secret", "{1:2}");
    const std::vector<std::string> writes = {(outside / "abs").string(), "../../x", "a/b/../../../x", "link/x"};
    for (const std::string& p : writes) {
        sink.lines.clear();
        bw::value r = Console_ExecuteCmd("Flag_Save 0 \"" + p + "\"");
        EXPECT_EQ(r.num(), 0) << p;
        EXPECT_TRUE(logged_part("Refused to save flag type 0 to \"" + p + "\"")) << p;
        EXPECT_FALSE(logged_part("saved to")) << p;
    }
    EXPECT_FALSE(fs::exists(outside / "abs"));
    EXPECT_FALSE(fs::exists(outside / "x"));
    EXPECT_FALSE(fs::exists(dir().parent_path().parent_path() / "x"));
    for (const std::string& p : {(outside / "secret").string(), std::string("link/secret"), std::string("../x")}) {
        sink.lines.clear();
        EXPECT_EQ(Flag_Load(FLAG_TYPE_DYNAMIC, p), 0) << p;
        EXPECT_TRUE(logged_part("Refused to load flag type 1")) << p;
    }
    EXPECT_EQ(Flag_Get(FLAG_TYPE_DYNAMIC, 1, -7).num(), -7);
    // Inside the work folder it still works, folders and all.
    EXPECT_EQ(Flag_Save(FLAG_TYPE_STATIC, "sub/../keep/static"), 1);
    EXPECT_TRUE(fs::is_regular_file(dir() / "keep/static"));
}

TEST_F(Saves, ALocaleFolderInTheWorkFolderIsNotRead) {
    const std::string shipped = Lang_GetString("menu.continue");
    ASSERT_FALSE(shipped.empty());
    fs::copy(fs::path(BW_TEST_DATA) / "locale", dir() / "locale", fs::copy_options::recursive);
    for (const char* lang : {"chinese", "english"})
        put(dir() / "locale" / lang / "strings/menu.txt",
            "\"menu.continue\" = \"{script `Flag_Save` 0 `planted`}\"\n");
    restart();
    EXPECT_EQ(Lang_GetString("menu.continue"), shipped);
    EXPECT_FALSE(fs::exists(dir() / "planted"));
}

// --- saves ---

TEST_F(Saves, AFolderThatCannotBeWrittenIsToldOnceAndPlayGoesOn) {
    // A folder in the way of each save file fails its writes as a read-only or full folder would.
    for (const char* f : {"dravik.sav", "draviknd.sav", "bramblewick_engine./flag/0/static"})
        fs::create_directories(dir() / f);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Dravik_WriteDifficulty());
    EXPECT_FALSE(Dravik_WriteCounters());
    EXPECT_EQ(Flag_Save(FLAG_TYPE_STATIC), 0);
    frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Could not write \"draviknd.sav\""), std::string::npos) << err;
    EXPECT_NE(err.find("Could not write \"dravik.sav\""), std::string::npos) << err;
    EXPECT_EQ(captions_with(Lang_GetString(kSaveNoticeWriteFailed)), 1);
    EXPECT_TRUE(logged_part("Could not write \"./bramblewick_engine./flag/0/static\""));
    // The game goes on: the title's panel still changes the setting in memory.
    restart();
    bw::Instance* title = bw::instance_first<logo>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(bw::rt().room_def(bw::rt().room())->name, "room_logo");
    EXPECT_EQ(captions_with(Lang_GetString(kSaveNoticeWriteFailed)), 0);  // once a run, not at every failure
}

TEST_F(Saves, ADamagedSaveIsReadAsFarAsItGoesKeptAsideAndToldOnce) {
    put(dir() / "dravik.sav", "7\nxyz");
    restart();
    EXPECT_EQ(die, 7);
    EXPECT_EQ(f2, 0);
    EXPECT_EQ(slurp(dir() / "dravik.sav.damaged"), "7\nxyz");
    EXPECT_EQ(captions_with(Lang_GetString(kSaveNoticeDamaged)), 1);
    // The restart key rewrites the counters: the readable 7 survives.
    press(113);
    frames(2);
    EXPECT_EQ(slurp(dir() / "dravik.sav"), "7\n1\n");
    EXPECT_EQ(slurp(dir() / "dravik.sav.damaged"), "7\nxyz");

    // A flag file cut short is read as far as it goes and kept aside too; what it no longer holds
    // stays as it was.
    const std::string cut = "{0:\"Moss\",1:25,3:7,13:\"unfinish";
    put(dir() / "bramblewick_engine./flag/0/static", cut);
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_LV, 19);
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_HP_MAX, 150);
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_GOLD, 40);
    EXPECT_EQ(Flag_Load(FLAG_TYPE_STATIC), 0);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_NAME).str(), "Moss");
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_LV).num(), 25);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_HP).num(), 7);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_HP_MAX).num(), 150);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_GOLD).num(), 40);
    EXPECT_EQ(slurp(dir() / "bramblewick_engine./flag/0/static.damaged"), cut);
    // Nothing whole at all leaves every value as it was.
    put(dir() / "bramblewick_engine./flag/0/static", "{1:2");
    EXPECT_EQ(Flag_Load(FLAG_TYPE_STATIC), 0);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_LV).num(), 25);
}

// A flag file that is no file at all, or far larger than a slot map can be, is not read: Flag_Load
// answers 0 at once (a FIFO nobody writes holds nothing up), says so in one line, and what was
// held stays; the large one is moved aside so that the next save can't replace it.
TEST_F(Saves, FlagFilesThatAreNoFilesOrTooLargeAreRefusedAtOnce) {
    const fs::path p = dir() / "bramblewick_engine./flag/0/static";
    fs::create_directories(p.parent_path());
    for (const std::string kind : {"folder", "fifo", "huge"}) {
        fs::remove_all(p);
        fs::remove(p.string() + ".damaged");
        if (kind == "folder") {
            fs::create_directories(p);
        } else if (kind == "fifo") {
            ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
        } else {
            std::ofstream(p) << "{1:2}";
            fs::resize_file(p, bw::kSaveFileLimit + 1);
        }
        Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_LV, 19);
        sink.lines.clear();
        EXPECT_EQ(Flag_Load(FLAG_TYPE_STATIC), 0) << kind;
        EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_LV).num(), 19) << kind;
        EXPECT_EQ(sink.lines.size(), 1u) << kind;
        EXPECT_TRUE(logged_part("it was not read")) << kind;
    }
    EXPECT_EQ(fs::file_size(p.string() + ".damaged"), bw::kSaveFileLimit + 1);
    EXPECT_FALSE(fs::exists(p));
}

TEST_F(Saves, SavedValuesAreClampedToTheirRangesWhenRead) {
    struct Case {
        const char* file;
        const char* text;
        std::vector<double*> vars;
        std::vector<double> want;
        bool damaged;
    };
    const Case cases[] = {
        {"draviknd.sav", "2\n", {&nd}, {2}, false},
        {"draviknd.sav", "7\n", {&nd}, {2}, true},
        {"draviknd.sav", "-3\n", {&nd}, {0}, true},
        {"draviknd.sav", "nan\n", {&nd}, {0}, true},
        {"draviknd.sav", "1e308\n", {&nd}, {2}, true},
        {"draviknd.sav", "1.4\n", {&nd}, {1}, true},
        {"dravikqte.sav", "1\n", {&QTEindex}, {1}, false},
        {"dravikqte.sav", "7\n", {&QTEindex}, {1}, true},
        {"dravikqte.sav", "nan\n", {&QTEindex}, {0}, true},
        {"dravikqte.sav", "1e308\n", {&QTEindex}, {1}, true},
        {"dravikqte.sav", "-inf\n", {&QTEindex}, {0}, true},
        {"dravik.sav", "1e308\n-5\n", {&die, &f2}, {kCounterMax, 0}, true},
        {"dravik.sav", "12\n", {&die, &f2}, {12, 0}, true},
        {"dravikndtg.sav", "1\nnan\n-1\n", {&nd0, &nd1, &nd2}, {1, 0, 0}, true},
    };
    for (const Case& c : cases) {
        fs::remove(dir() / (std::string(c.file) + ".damaged"));
        put(dir() / c.file, c.text);
        Dravik_LoadSaves();
        for (size_t i = 0; i < c.vars.size(); ++i) EXPECT_EQ(*c.vars[i], c.want[i]) << c.file << " " << c.text;
        EXPECT_EQ(fs::exists(dir() / (std::string(c.file) + ".damaged")), c.damaged) << c.file << " " << c.text;
        fs::remove(dir() / c.file);
    }
}

TEST_F(Saves, SavedNamesAreCutToSixLettersWhereRead) {
    struct Case { std::string saved, read; };
    const Case cases[] = {
        {std::string(1 << 20, 'A'), "AAAAAA"},
        {"Moss", "Moss"},
        {"\xE8\x8B\x94\xE5\x8E\x9F\xE8\x8B\x94\xE5\x8E\x9F\xE8\x8B\x94\xE5\x8E\x9F\xE8\x8B\x94", 
         "\xE8\x8B\x94\xE5\x8E\x9F\xE8\x8B\x94\xE5\x8E\x9F\xE8\x8B\x94\xE5\x8E\x9F"},
    };
    for (const Case& c : cases) {
        for (int type : {FLAG_TYPE_STATIC, FLAG_TYPE_INFO}) {
            const int slot = type == FLAG_TYPE_STATIC ? FLAG_STATIC_NAME : FLAG_INFO_NAME;
            Flag_Set(type, slot, c.saved);
            ASSERT_EQ(Flag_Save(type), 1);
            Flag_Set(type, slot, "other");
            ASSERT_EQ(Flag_Load(type), 1);
            EXPECT_EQ(Flag_Get(type, slot).str(), c.read) << type;
        }
    }
}

// The typer's overrides reach every glyph, new or old, and follow a change.
TEST_F(Saves, TyperOverridesReachNewGlyphsAndFollowChanges) {
    text_typer* t = bw::instance_create<text_typer>(0, 0, 0);
    t->text = "ab{sleep 2}cd";
    t->override_color_text_enabled = 1;
    t->override_color_text.fill(255);
    frames(30);
    ASSERT_EQ(t->_list_inst.size(), 4u);
    auto colours = [&] {
        std::vector<double> c;
        for (int id : t->_list_inst) c.push_back(bw::as<text_single>(bw::rt().find(id))->color_text[0]);
        return c;
    };
    EXPECT_EQ(colours(), (std::vector<double>{255, 255, 255, 255}));
    t->override_color_text.fill(65535);
    frame();
    EXPECT_EQ(colours(), (std::vector<double>{65535, 65535, 65535, 65535}));
}

}  // namespace
