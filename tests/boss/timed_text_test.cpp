// Texts that a timeline shows for a fixed time: in every shipped language each is typed to its
// end and stays whole long enough to read before the timeline fades, covers or removes it. The
// boss's speeches hold their timelines while they type, so what bounds them is the pace the
// fight was laid out for: no language types a speech much longer than the first language does.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "boss/turn_6.h"
#include "gfx/font.h"
#include "presentation/lang.h"
#include "presentation/typer.h"
#include "runtime/api.h"
#include "support/support.h"

namespace {

using bwtest::shipped_languages;

// How long a typer runs: the end steps it types in, counted from the frame it is created in (its
// first character shows in that frame's end step), and the cells of its last line (a wide glyph
// is two).
struct Typed {
    int frames = 0;
    int last_line_cells = 0;
};

int cells(const std::string& s) {
    int n = 0;
    for (size_t i = 0; i < s.size();) n += bw::gfx::utf8_next(s, i) < 0x80 ? 1 : 2;
    return n;
}

// Types `text` one end step a frame with no key down (nothing skips); a pause stands still unless
// `confirm` lets it go in the frame it is reached.
Typed type_out(const std::string& text, bool confirm = false) {
    text_typer* t = bw::instance_create<text_typer>(0, 0, 0);
    t->text = text;
    Typed out;
    while (t->has_text() && out.frames < 100000 && (confirm || t->_paused == 0)) {
        if (confirm) t->_paused = 0;
        t->on_end_step();
        ++out.frames;
    }
    double last_y = -1;
    for (int id : t->_list_inst)
        if (auto* g = bw::as<text_single>(bw::rt().find(id))) {
            if (g->y > last_y + 6) {  // a new line (wide glyphs sit a little lower on the same one)
                last_y = g->y;
                out.last_line_cells = 0;
            }
            out.last_line_cells += cells(g->text);
        }
    bw::instance_destroy(t);
    return out;
}

// Reading what is left when typing stops: two frames a cell, never under a third of a second.
int read_frames(int cells) { return std::max(20, 2 * cells); }

class TimedTextTest : public bwtest::GameTest {
protected:
    TimedTextTest() : GameTest("timed_text") {}
};

TEST_F(TimedTextTest, EveryTimedTextIsTypedAndReadBeforeItsTimelineTakesItAway) {
    // The measure: speed 3 types a character every 4 frames, sleeps add, the last line is found.
    ASSERT_TRUE(bwtest::load_language("english"));
    const Typed probe = type_out("{speed 3}ab{sleep 10}&cde");
    EXPECT_EQ(probe.frames, 4 * 5 - 3 + 10 + 1);  // the sleep is read in a frame of its own
    EXPECT_EQ(probe.last_line_cells, 3);

    // Typed texts: the frame the typer is made, the frame its timeline first takes it away.
    struct Row {
        const char* what;
        std::string (*text)();
        int start, gone;
    };
    const Row rows[] = {
        // Turn 6 types it at 510 and fades every glyph from 940.
        {"turn 6 system message", [] { return Turn6_SystemMessage(); }, 510, 940},
        // The last phase types it at 300; the flash of 1140 whitens the screen by 1150, 1155 removes it.
        {"ending poem", [] { return Lang_GetString("boss.ending.poem"); }, 300, 1150},
    };
    // Captions show at once, fade in over 15 frames and stay their duration.
    struct Caption {
        const char* key;
        int duration;
    };
    const Caption captions[] = {
        {"caption.touch.on", 60}, {"caption.touch.off", 60}, {"caption.save.failed", 300},
        {"caption.save.damaged", 300}};

    for (const std::string& lang : shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang)) << lang;
        for (const Row& r : rows) {
            const Typed t = type_out(r.text());
            const int ends = r.start + t.frames - 1, read = read_frames(t.last_line_cells);
            EXPECT_LE(ends + read, r.gone) << lang << ", " << r.what << ": typed by frame " << ends << ", its last "
                                           << t.last_line_cells << " cells need " << read
                                           << " frames to read, the timeline takes it at " << r.gone;
        }
        for (const Caption& c : captions) {
            ASSERT_TRUE(Lang_IsStringExists(c.key)) << lang << ": " << c.key;
            const std::string text = Lang_GetString(c.key);
            int all = 0;
            for (size_t from = 0;;) {  // a caption is read whole, every line
                const size_t amp = text.find('&', from);
                all += cells(text.substr(from, amp == std::string::npos ? std::string::npos : amp - from));
                if (amp == std::string::npos) break;
                from = amp + 1;
            }
            EXPECT_LE(15 + read_frames(all), c.duration) << lang << ", " << c.key << ": \"" << text << "\"";
        }
    }
}

// Each speech is typed in its bubble at the bubble's speed; the player's confirm waits for it. A
// language may run a little longer than the first, not a third longer as the fight once did.
TEST_F(TimedTextTest, NoLanguageTypesTheBossSpeechesFarLongerThanTheFirst) {
    const std::string bubble = "{shadow false}{color_text `black`}{speed 2}{font 2}{depth -710}";
    auto speeches = [] {
        std::map<std::string, std::string> out;
        for (const char* k : {"boss.opening.speech", "boss.opening.threat", "boss.opening.welcome", "boss.turn8.speech"})
            out[k] = Lang_GetString(k);
        for (int n = 1; n <= 7; ++n) {
            const std::string key = "boss.turn" + std::to_string(n) + ".speech";
            std::string all = "{voice 2}{font 3}";
            for (const std::string& p : Lang_GetList(key)) all += p + "{pause}{clear}";
            out[key] = all;
        }
        return out;
    };
    // The player confirms each page the moment it is typed.
    auto frames = [&bubble](const std::string& text) { return type_out(bubble + text, true).frames; };
    const std::vector<std::string> langs = shipped_languages();
    ASSERT_GE(langs.size(), 2u);
    ASSERT_TRUE(bwtest::load_language(langs[0]));
    std::map<std::string, int> first;
    int first_all = 0;
    for (const auto& [k, t] : speeches()) first_all += first[k] = frames(t);
    for (size_t l = 1; l < langs.size(); ++l) {
        ASSERT_TRUE(bwtest::load_language(langs[l]));
        int all = 0;
        for (const auto& [k, t] : speeches()) {
            const int n = frames(t);
            all += n;
            EXPECT_LE(n, first[k] * 6 / 5 + 30) << langs[l] << ", " << k << ": " << n << " frames against " << first[k];
        }
        EXPECT_LE(all, first_all * 21 / 20) << langs[l] << ": every speech together";
    }
}

}  // namespace
