// The texts the game ships: every player-visible word lives in the string tables of the
// language folders, and every shipped language defines the same keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "boss/char_vesk.h"
#include "boss/logo.h"
#include "boss/turn_6.h"
#include "gfx/font.h"
#include "presentation/glyph.h"
#include "presentation/lang.h"
#include "presentation/pixel_font.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "runtime/assets.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = BW_SOURCE_DIR;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Code points of the scripts and punctuation a Chinese text is written in.
bool is_cjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || c == 0x2026 || c == 0x201C ||
           c == 0x201D || c == 0x25A0;
}

bool has_cjk(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + size_t(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
        if (is_cjk(cp)) return true;
        i += size_t(n);
    }
    return false;
}

// The string literals of one C++ source, with their line numbers; comments and character
// literals are skipped, raw strings are read whole.
std::vector<std::pair<int, std::string>> literals(const std::string& src) {
    std::vector<std::pair<int, std::string>> out;
    int line = 1;
    for (size_t i = 0; i < src.size(); ++i) {
        const char c = src[i];
        if (c == '\n') ++line;
        else if (src.compare(i, 2, "//") == 0) {
            i = src.find('\n', i);
            if (i == std::string::npos) break;
            ++line;
        } else if (src.compare(i, 2, "/*") == 0) {
            const size_t e = src.find("*/", i + 2);
            for (size_t k = i; k < std::min(e, src.size()); ++k) line += src[k] == '\n';
            if (e == std::string::npos) break;
            i = e + 1;
        } else if (c == '\'') {
            for (++i; i < src.size() && src[i] != '\''; ++i)
                if (src[i] == '\\') ++i;
        } else if (c == 'R' && i + 1 < src.size() && src[i + 1] == '"') {
            const size_t open = src.find('(', i);
            const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
            const size_t e = src.find(close, open);
            out.emplace_back(line, src.substr(open + 1, e - open - 1));
            for (size_t k = i; k < e; ++k) line += src[k] == '\n';
            i = e + close.size() - 1;
        } else if (c == '"') {
            std::string lit;
            for (++i; i < src.size() && src[i] != '"'; ++i) {
                if (src[i] == '\\') lit += src[i++];
                lit += src[i];
            }
            out.emplace_back(line, lit);
        }
    }
    return out;
}

TEST(ShippedText, NoChineseTextIsLeftInCode) {
    // The scanner itself sees through comments and finds a literal.
    const auto probe = literals("// \"注释\"\n/* \"注释\" */ char q = '\"'; auto s = \"文字\";");
    ASSERT_EQ(probe.size(), 1u);
    EXPECT_EQ(probe[0].first, 2);
    EXPECT_TRUE(has_cjk(probe[0].second));
    EXPECT_FALSE(has_cjk("* vesk - ATK 1 DEF 1"));

    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(kSource / "src")) {
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        ++files;
        for (const auto& [line, lit] : literals(slurp(e.path())))
            EXPECT_FALSE(has_cjk(lit)) << fs::relative(e.path(), kSource).string() << ":" << line << ": \"" << lit
                                       << "\" belongs in the string tables of locale/";
    }
    EXPECT_GT(files, 50u);
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ident(char c) { return is_letter(c) || (c >= '0' && c <= '9') || c == '_'; }

// Whether a literal reads as English words once typer commands are taken out: two words of two
// letters or more with only spaces or line breaks between them ("could not", "or ENTER").
bool has_english_words(const std::string& lit) {
    std::string t;
    for (size_t i = 0; i < lit.size(); ++i) {
        if (lit[i] == '{') {
            const size_t e = lit.find('}', i);
            if (e == std::string::npos) break;
            t += ' ';
            i = e;
        } else {
            t += lit[i];
        }
    }
    for (size_t i = 0; i < t.size();) {
        size_t e = i;
        while (e < t.size() && is_letter(t[e])) ++e;
        if (e == i) { ++i; continue; }
        size_t j = e;
        while (j < t.size() && (t[j] == ' ' || t.compare(j, 2, "\\n") == 0)) j += t[j] == ' ' ? 1 : 2;
        size_t k = j;
        while (k < t.size() && is_letter(t[k])) ++k;
        if (e - i >= 2 && j > e && k - j >= 2) return true;
        i = e;
    }
    return false;
}

// The k-named constants of a source with one literal: kName = "..." or kName("...").
std::map<std::string, std::string> constants_of(const std::string& src) {
    std::map<std::string, std::string> out;
    for (size_t i = 0; i + 2 < src.size(); ++i) {
        if (src[i] != 'k' || !(src[i + 1] >= 'A' && src[i + 1] <= 'Z') || (i > 0 && is_ident(src[i - 1]))) continue;
        size_t e = i;
        while (e < src.size() && is_ident(src[e])) ++e;
        size_t j = e;
        while (j < src.size() && src[j] == ' ') ++j;
        if (j >= src.size() || (src[j] != '=' && src[j] != '(')) continue;
        ++j;
        while (j < src.size() && src[j] == ' ') ++j;
        if (j >= src.size() || src[j] != '"') continue;
        std::string lit;
        for (++j; j < src.size() && src[j] != '"'; ++j) {
            if (src[j] == '\\') lit += src[j++];
            lit += src[j];
        }
        out[src.substr(i, e - i)] = lit;
    }
    return out;
}

// The twin of the test above: no English sentence reaches the screen from a literal. Every call
// that puts text on screen is read to the end of its statement; its literals, and the literals of
// the k-named constants it uses, must not be English words. The one exception is a text the game
// shows in English in every language.
TEST(ShippedText, NoEnglishSentenceReachesTheScreenFromCode) {
    EXPECT_TRUE(has_english_words("ERROR:\\nThe game could not be saved."));
    EXPECT_TRUE(has_english_words("[Z or ENTER] OK"));
    EXPECT_FALSE(has_english_words("{font 6}{speed 3}{voice -1}"));
    EXPECT_FALSE(has_english_words("LV "));
    EXPECT_FALSE(has_english_words("boss.opening.menu"));
    EXPECT_EQ(constants_of("const char* const kHint = \"[Z or ENTER] OK\";")["kHint"], "[Z or ENTER] OK");
    const std::set<std::string> kSameInEveryLanguage = {"ERROR:\\nAttempt to goto an unexisting room "};
    const char* const kSinks[] = {"MessageBox_Show(", "CC_Add(", "Dialog_Add(", "Battle_SetDialog(",
                                  "Battle_SetMenuDialog(", "bw_ui::typer(", "make_text(", "draw_text_ext(",
                                  "draw_text(", "draw_text_transformed(", "->text = "};
    size_t sinks = 0;
    for (const auto& e : fs::recursive_directory_iterator(kSource / "src")) {
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string src = slurp(e.path());
        const std::map<std::string, std::string> constants = constants_of(src);
        for (const char* sink : kSinks)
            for (size_t from = src.find(sink); from != std::string::npos; from = src.find(sink, from + 1)) {
                if (from > 0 && is_ident(src[from - 1]) && sink[0] != '-') continue;  // another name ending so
                const size_t to = src.find(';', from);
                const std::string statement = src.substr(from, to == std::string::npos ? std::string::npos : to - from);
                const int line = int(std::count(src.begin(), src.begin() + long(from), '\n')) + 1;
                ++sinks;
                std::vector<std::string> texts;
                for (const auto& [l, lit] : literals(statement)) texts.push_back(lit);
                for (const auto& [name, lit] : constants)
                    if (statement.find(name) != std::string::npos) texts.push_back(lit);
                for (const std::string& t : texts)
                    EXPECT_FALSE(has_english_words(t) && !kSameInEveryLanguage.count(t))
                        << fs::relative(e.path(), kSource).string() << ":" << line << ": \"" << t
                        << "\" reaches the screen in every language; it belongs in the string tables of locale/";
            }
    }
    EXPECT_GT(sinks, 30u);
}

// Every key and text of one language folder, read from the files its string.txt lists.
std::unordered_map<std::string, std::string> table_of(const std::string& folder) {
    const bwtest::SourceTreeReads reads;
    std::unordered_map<std::string, std::string> out;
    const fs::path dir = kSource / "locale" / folder;
    std::istringstream index(bw_lang::read_text((dir / "string.txt").string()));
    for (std::string rel; std::getline(index, rel);) {
        if (!rel.empty() && rel.back() == '\r') rel.pop_back();
        if (rel.empty()) continue;
        const fs::path file = dir / rel;
        EXPECT_TRUE(fs::exists(file)) << folder << "/string.txt lists a missing file: " << rel;
        bw_lang::parse_strings(bw_lang::read_text(file.string()), out);
    }
    return out;
}

using bwtest::shipped_languages;

TEST(ShippedText, EveryLanguageHasEveryKey) {
    const std::vector<std::string> langs = shipped_languages();
    ASSERT_GE(langs.size(), 2u);
    std::map<std::string, std::set<std::string>> keys;
    std::set<std::string> all;
    for (const std::string& l : langs) {
        for (const auto& [k, text] : table_of(l)) {
            keys[l].insert(k);
            all.insert(k);
            EXPECT_FALSE(text.empty()) << l << ": \"" << k << "\" has an empty text";
        }
    }
    for (const std::string& l : langs)
        for (const std::string& k : all)
            EXPECT_TRUE(keys[l].count(k)) << "\"" << k << "\" is missing from locale/" << l;
}

}  // namespace

// ---- layout: every line inside the box it is drawn in ----------------------------------------

namespace {

using bwtest::Box;

// Where a text is typed: the caller's setup prefix, the typer's origin and the box around it.
struct Place {
    const char* name;
    std::string prefix;
    double x, y;
    Box box;
};

// The battle board at its menu size (320 +- 283, 320 +- 65), text where Battle_SetDialog puts it.
const Place kBoard{"battle board", "{scale 2}{voice 1}{speed 2}{shadow true}{gui false}{depth -700}", 60, 270,
                   {37, 255, 603, 385}};
// The overworld dialog box at the bottom of the screen.
const Place kDialog{"dialog box", "{scale 2}{voice 0}{speed 2}{space_y 2}{shadow true}{gui true}{depth -200}", 60,
                    340, {38, 326, 604, 466}};
const Place kGameover{"game-over screen", "{scale 2}{voice 1}{speed 2}{shadow true}{gui false}", 85, 300,
                      {0, 0, 640, 480}};
// The item list of the battle menu, beside the choice marker, left of the scrollbar.
const Place kItemList{"battle item list", kBoard.prefix + "{instant true}", 100, 270, {37, 255, 560, 385}};
// Closed captions: 250 either side of x 320.
const Place kCaption{"caption", "{alpha 1}{gui true}{scale 2}{depth -200}", 70, 360, {70, 0, 570, 480}};
// Interface screens: their typers' prefix, positions and frames (a label ends where the next begins).
const std::string kUi = "{shadow false}{scale 2}{font 1}{instant true}{gui true}{depth -200}";
const Place kOverworldList{"overworld item and phone list", kUi, 232, 80, {194, 58, 528, 408}};
const Place kSaveName{"save screen: name", kUi, 140, 140, {114, 124, 294, 286}};
const Place kMenuList{"overworld menu", kUi, 84, 188, {38, 174, 168, 310}};
const Place kItemUse{"item actions: use", kUi, 232, 360, {194, 58, 328, 408}};
const Place kItemInfo{"item actions: info", kUi, 328, 360, {194, 58, 442, 408}};
const Place kItemDrop{"item actions: drop", kUi, 442, 360, {194, 58, 528, 408}};
const Place kSaveButton{"save screen: save", kUi, 170, 240, {114, 124, 350, 286}};
const Place kSaveReturn{"save screen: return", kUi, 350, 240, {114, 124, 526, 286}};
const Place kSaveSaved{"save screen: saved", kUi, 170, 240, {114, 124, 526, 286}};
const Place kBoxInventory{"box screen: inventory", kUi, 104, 30, {22, 22, 370, 460}};
const Place kBoxBox{"box screen: box", kUi, 448, 30, {370, 22, 620, 460}};
const Place kBoxFinish{"box screen: finish", kUi, 200, 406, {22, 22, 620, 460}};
const std::string kStart = "{gui true}{instant true}{shadow false}{font 1}{scale 2}";
const Place kContinue{"start menu: continue", kStart, 170, 210, {0, 0, 390, 480}};
const Place kSettings{"start menu: settings", kStart, 264, 250, {0, 0, 640, 480}};
const Place kReset{"start menu: reset", kStart, 390, 210, {390, 0, 640, 480}};
const Place kInstruction{"start menu: instruction", kStart, 170, 40, {0, 0, 640, 340}};
const Place kBegin{"start menu: begin", kStart, 170, 344, {0, 340, 640, 380}};
const Place kFirstSettings{"start menu: first settings", kStart, 170, 384, {0, 380, 640, 440}};
// Right of Settings, on its row.
const Place kFirstPractice{"start menu: first practice", kStart, 390, 384, {390, 380, 640, 440}};
const Place kNamingTitle{"naming: title", kStart, 180, 60, {0, 0, 640, 150}};
const Place kNamingQuit{"naming: quit", kStart, 120, 400, {0, 380, 240, 480}};
const Place kNamingBackspace{"naming: backspace", kStart, 240, 400, {240, 380, 440, 480}};
const Place kNamingDone{"naming: done", kStart, 440, 400, {440, 380, 640, 480}};
const Place kConfirmNo{"confirm: no", kStart, 146, 400, {0, 380, 460, 480}};
const Place kConfirmYes{"confirm: yes", kStart, 460, 400, {460, 380, 640, 480}};
const Place kPoem{"closing verse", "", 420, 80, {0, 0, 640, 480}};
const Place kSystem{"system message", "", 390, 120, {0, 0, 640, 480}};

// The boss's bubble: template 0 at (420, 100), 190 wide, 20 up and 65 down from there.
const Place kBubble{"speech bubble", "{shadow false}{color_text `black`}{speed 2}{font 2}{depth -710}{voice 2}{font 3}",
                    420, 80, {420, 80, 610, 165}};

std::string strip(std::string s, const std::string& what) {
    for (size_t p; (p = s.find(what)) != std::string::npos;) s.erase(p, what.size());
    return s;
}

// Removes every command group that starts with `open` ("{script "), up to its closing brace.
std::string strip_groups(std::string s, const std::string& open) {
    for (size_t p; (p = s.find(open)) != std::string::npos;) {
        const size_t close = s.find('}', p);
        s.erase(p, close == std::string::npos ? std::string::npos : close + 1 - p);
    }
    return s;
}

// Types `text` instantly at `place`, screen by screen (a screen ends at each clear), and answers
// one line per row of glyphs that leaves the box: which screen, what it says, by how much.
std::vector<std::string> overflows(const Place& place, const std::string& text) {
    // Nothing waits, nothing ends early, no script runs.
    std::string t = strip(strip(text, "{pause}"), "{end}");
    t = strip_groups(t, "{script ");
    std::vector<std::string> screens;
    for (size_t from = 0;;) {
        const size_t at = t.find("{clear}", from);
        screens.push_back(t.substr(0, at));  // everything before, so fonts and faces carry over
        if (at == std::string::npos) break;
        from = at + 7;
    }
    std::vector<std::string> out;
    for (size_t k = 0; k < screens.size(); ++k) {
        text_typer* ty = bw::instance_create<text_typer>(place.x, place.y, 0);
        ty->text = place.prefix + "{instant true}" + screens[k];
        ty->on_user(TEXT_TYPER_EVENT_TYPE_NOW);
        for (const std::string& o : bwtest::rows_outside(*ty, place.box))
            out.push_back(std::string(place.name) + ", screen " + std::to_string(k + 1) + ": " + o);
        bw::instance_destroy(ty);
    }
    return out;
}

// Every text of the loaded language with the place it is typed in. `covered` collects the keys
// read, so that a key no place is known for shows up.
struct Case {
    std::string what;
    Place place;
    std::string text;
};

std::vector<Case> layout_cases(std::set<std::string>& covered) {
    std::vector<Case> out;
    auto text = [&covered](const std::string& key) {
        covered.insert(key);
        return Lang_GetString(key);
    };
    auto list = [&covered](const std::string& key) {
        std::vector<std::string> v = Lang_GetList(key);
        for (size_t i = 0; i < v.size(); ++i) covered.insert(key + "." + std::to_string(i));
        return v;
    };
    // The widest name of every item a text may insert (a wide glyph counts twice).
    auto cells = [](const std::string& s) {
        size_t n = 0;
        for (size_t i = 0; i < s.size();) n += bw::gfx::utf8_next(s, i) < 0x80 ? 1 : 2;
        return n;
    };
    std::string longest_item;
    for (const auto& [k, v] : *_kern_lang_string)
        if (k.rfind("item.", 0) == 0 && k.size() > 5 && k.compare(k.size() - 5, 5, ".name") == 0 &&
            cells(v) > cells(longest_item))
            longest_item = v;
    const std::string item = "{define `ITEM` `" + longest_item + "`}{define `HP` 150}";
    const std::string reward = "{define `EXP` 99999}{define `GOLD` 99999}";

    const Place& speech = kBubble;
    for (const char* k : {"boss.opening.speech", "boss.opening.threat", "boss.opening.welcome", "boss.turn8.speech"})
        out.push_back({k, speech, text(k)});
    for (int n = 1; n <= 7; ++n) {
        const std::string key = "boss.turn" + std::to_string(n) + ".speech";
        for (const std::string& page : list(key)) out.push_back({key, speech, page});
    }
    for (const char* k : {"boss.opening.menu", "boss.turn3.menu", "boss.turn4.menu", "boss.turn6.menu",
                          "boss.turn7.menu", "boss.act.check", "boss.act.check.final", "battle.menu.mercy.spare",
                          "battle.menu.mercy.flee", "battle.result.won", "battle.result.lv_up",
                          "battle.result.fled.reward", "boss.act.check.name", "boss.name"})
        out.push_back({k, kBoard, reward + text(k)});
    for (const std::string& t : list("battle.result.fled")) out.push_back({"battle.result.fled", kBoard, t});
    out.push_back({"boss.ending.poem", kPoem, text("boss.ending.poem")});
    list("boss.turn6.system");
    out.push_back({"boss.turn6.system", kSystem, Turn6_SystemMessage()});
    out.push_back({"battle.gameover", kGameover, text("battle.gameover")});

    // Item texts are typed in the battle board and in the dialog box alike.
    for (const auto& [k, v] : *_kern_lang_string) {
        if (k.rfind("item.", 0) != 0 || k.find(".name") != std::string::npos) continue;
        if (k.size() > 7 && (k.compare(k.size() - 7, 7, ".healed") == 0 || k.compare(k.size() - 5, 5, ".full") == 0))
            continue;
        std::vector<std::string> texts{v};
        if (Lang_IsStringExists(k + ".healed")) texts = {v + text(k + ".healed"), v + text(k + ".full")};
        covered.insert(k);
        for (const std::string& t : texts)
            for (const Place& p : {kBoard, kDialog}) out.push_back({k, p, item + t});
    }
    out.push_back({"phone.belna.call", kDialog, text("phone.belna.call")});
    for (const auto& [k, v] : *_kern_lang_string)
        if (k.rfind("item.", 0) == 0 && k.find(".name") != std::string::npos) {
            covered.insert(k);
            out.push_back({k, kItemList, "* " + v});
            out.push_back({k, kOverworldList, v});
        }
    const std::vector<std::pair<const char*, const Place*>> labels = {
        {"ui.menu.item", &kMenuList},       {"ui.menu.stat", &kMenuList},     {"ui.menu.phone", &kMenuList},
        {"ui.menu.item.use", &kItemUse},    {"ui.menu.item.info", &kItemInfo}, {"ui.menu.item.drop", &kItemDrop},
        {"ui.save.save", &kSaveButton},     {"ui.save.return", &kSaveReturn}, {"ui.save.saved", &kSaveSaved},
        {"ui.box.inventory", &kBoxInventory}, {"ui.box.box", &kBoxBox},       {"ui.box.finish", &kBoxFinish},
        {"menu.continue", &kContinue},      {"menu.settings", &kSettings},    {"caption.touch.on", &kCaption},
        {"caption.touch.off", &kCaption}, {"caption.screenshot", &kCaption}, {"caption.screenshot.failed", &kCaption},  {"caption.save.failed", &kCaption},
        {"caption.save.damaged", &kCaption},  {"phone.belna.name", &kOverworldList},
        {"ui.save.name.empty", &kSaveName}, {"menu.reset", &kReset},       {"menu.instruction", &kInstruction},
        {"menu.begin", &kBegin},            {"menu.first.settings", &kFirstSettings},
        {"menu.first.practice", &kFirstPractice},
        {"menu.naming.title", &kNamingTitle}, {"menu.naming.quit", &kNamingQuit},
        {"menu.naming.backspace", &kNamingBackspace}, {"menu.naming.done", &kNamingDone},
        {"menu.confirm.no", &kConfirmNo},   {"menu.confirm.yes", &kConfirmYes},
    };
    for (const auto& [k, p] : labels) out.push_back({k, *p, text(k)});
    for (int s = 0; s < VESK_SCENE_SCRIPTS; ++s)
        for (int d = 0; d < VeskScene_DialogCount(s); ++d)
            for (const std::string& page : VeskScene_Pages(s, d))
                out.push_back({"overworld scene " + std::to_string(s) + "/" + std::to_string(d), kDialog, page});
    for (const char* k : {"scene.greeting", "scene.verdict", "scene.again"}) list(k);
    for (const char* k : {"scene.threat", "scene.again.threat", "scene.third", "scene.count", "scene.silence"})
        covered.insert(k);
    return out;
}

// The game is up (its sprites and fonts loaded); each language's table is then loaded alone.
class ShippedTextLayout : public bwtest::GameTest {
protected:
    ShippedTextLayout() : GameTest("layout") {}
};

TEST_F(ShippedTextLayout, EveryLineStaysInsideItsBox) {
    // The measure itself: a line one glyph too long for the board is found, a short one is not.
    ASSERT_TRUE(bwtest::load_language("english"));
    EXPECT_TRUE(overflows(kBoard, "* 0123456789012345678901234567890&* b&* c").empty());
    EXPECT_EQ(overflows(kBoard, "* short{pause}{clear}* 012345678901234567890123456789012").size(), 1u);
    EXPECT_EQ(overflows(kBoard, "* a&* b&* c&* d").size(), 1u);  // four lines do not fit

    for (const std::string& lang : shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang)) << lang;
        std::set<std::string> covered;
        for (const Case& c : layout_cases(covered))
            for (const std::string& o : overflows(c.place, c.text)) ADD_FAILURE() << lang << ", " << c.what << ", " << o;
        // Every key is measured: here, by the title test below, or by its screen's own test.
        for (const auto& [k, v] : *_kern_lang_string) {
            const bool elsewhere = k.rfind("title.", 0) == 0 ||       // TitleTextsStayInsideThePanel
                                   k.rfind("menu.footer.", 0) == 0 ||   // there too
                                   k.rfind("menu.confirm.", 0) == 0 ||  // StartMenuTest.ConfirmTitlesClearTheName
                                   k.rfind("ui.menu.stat.", 0) == 0 ||  // MenuTest.StatisticsStayInsideTheirFrame
                                   k.rfind("practice.", 0) == 0 ||      // PracticeScreenTest
                                   k.rfind("pause.", 0) == 0 ||         // PauseTest.PanelTextsFitTheFrame
                                   k.rfind("notice.", 0) == 0 ||        // ScreenText.FlashNoticeStaysInsideItsBox
                                   k.rfind("settings.", 0) == 0 ||  // SettingsGame.EveryTextStaysInsideItsColumn...
                                   k.rfind("msg.", 0) == 0 ||           // KeyHints.MessageBoxAndGameOverHintsFit
                                   k == "battle.gameover.hint" ||       // there too
                                   k == "font.menu.0" ||               // a font key, not a text
                                   k == "debug.mode";                  // the developer overlay's corner mark
            EXPECT_TRUE(covered.count(k) || elsewhere) << lang << ": no layout is known for \"" << k << "\"";
        }
    }
}

// The title screen draws straight with its 16 px face (scale 1 on screen): each text, where it
// starts or is centred, and the span it must stay in (the panel is 320 +- 230, its neighbours).
TEST_F(ShippedTextLayout, TitleTextsStayInsideThePanel) {
    bw::gfx::Font* f = PixelFont("font_title", 16);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Logo_CounterText(1e308), "999999+");
    EXPECT_EQ(Logo_CounterText(std::nan("")), "0");
    EXPECT_EQ(Logo_CounterText(12), "12");
    struct Item {
        std::string key, tail;
        double x;
        bool centred;
        double from, to;
    };
    const std::string huge = Logo_CounterText(1e308);
    const std::vector<Item> items = {
        {"title.hint.confirm", "", 320, true, 0, 640},   {"title.hint.more", "", 320, true, 0, 640},
        {"title.deaths", huge, 110, false, 90, 325},     {"title.restarts", huge, 110, false, 90, 325},
        {"title.difficulty", "", 330, false, 330, 398},  {"title.difficulty.0", "", 400, false, 400, 478},
        {"title.difficulty.1", "", 400, false, 400, 478}, {"title.difficulty.2", "", 400, false, 400, 478},
        {"title.cleared", "", 400, false, 400, 478},     {"title.up", "", 480, false, 480, 550},
        {"title.down", "", 480, false, 480, 550},        {"title.aim_bar", "", 220, true, 90, 320},
        {"title.aim_bar.old", "", 360, true, 320, 405},  {"title.aim_bar.new", "", 450, true, 405, 550},
        {"title.reset", "", 320, true, 290, 350},        {"title.more", "", 250, true, 90, 318},
        {"title.credits", "", 390, true, 322, 550},      {"title.notes.title", "", 320, true, 90, 550},
        {"title.credits.title", "", 320, true, 90, 550},
    };
    // The start menu's credit lines, centred on the screen in the caption face.
    bw::gfx::Font* small = PixelFont("font_small", 16);
    ASSERT_NE(small, nullptr);
    for (const std::string& lang : shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang)) << lang;
        std::vector<Item> all = items;
        for (const char* list : {"title.notes", "title.credits.role", "title.credits.closing"})
            for (size_t i = 0; i < Lang_GetList(list).size(); ++i)
                all.push_back({std::string(list) + "." + std::to_string(i), "", 320, true, 90, 550});
        for (size_t i = 0; i < Lang_GetList("menu.footer").size(); ++i) {
            const std::string line = Lang_GetString("menu.footer." + std::to_string(i));
            EXPECT_LE(small->string_width(line), 636) << lang << ", menu.footer." << i << ": \"" << line << "\"";
        }
        for (const Item& it : all) {
            ASSERT_TRUE(Lang_IsStringExists(it.key)) << lang << ": " << it.key;
            const std::string t = Lang_GetString(it.key) + it.tail;
            const double w = f->string_width(t), l = it.centred ? it.x - w / 2 : it.x;
            EXPECT_TRUE(l >= it.from && l + w <= it.to)
                << lang << ", " << it.key << ": \"" << t << "\" spans " << l << ".." << l + w << ", room "
                << it.from << ".." << it.to;
        }
    }
}

}  // namespace
