// The overworld meeting with the boss: which script plays, what each does to the figures, that
// its counter waits for the dialog box, and that every script ends in the boss battle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "boss/char_vesk.h"
#include "boss/hei.h"
#include "core/fight_globals.h"
#include "core/flag.h"
#include "core/macros.h"
#include "support/boss_fixture.h"
#include "support/overworld_fixture.h"
#include "presentation/dialog.h"

namespace {

constexpr int kZ = 'Z';

class VeskSceneTest : public bwtest::OverworldTest {
protected:
    VeskSceneTest() : OverworldTest("vesk_scene") {}
    void SetUp() override {
        bwtest::load_boss_sprites({"spr_vesk_ow", "spr_hei", "spr_face_vesk_0", "spr_face_vesk_1", "spr_face_vesk_2",
                                   "spr_face_vesk_3", "spr_face_vesk_4", "spr_face_vesk_5", "spr_battle_soul_red",
                                   "spr_vesk_head", "spr_vesk_body", "spr_vesk_leg"});
        OverworldTest::SetUp();
    }
    void TearDown() override {
        die = 0;
        OverworldTest::TearDown();
    }
    void enter(double deaths) {
        die = deaths;
        bw::rt().room_goto(bw::rt().room_find("room_area_0"));
        frame();
        ASSERT_NE(vesk(), nullptr);
    }
    static char_vesk* vesk() { return bw::instance_first<char_vesk>(); }
    static bool in_battle() { return bw::rt().room() == bw::rt().room_find("room_battle"); }
    // Frames until `done` holds, pressing confirm every `every` frames (0: never); the frames used.
    int run(const std::function<bool()>& done, int limit, int every, const std::function<void()>& each = {}) {
        for (int n = 1; n <= limit; ++n) {
            std::vector<bw::InputEvent> ev;
            if (every > 0 && n % every == 0) ev.push_back({bw::InputKind::KeyDown, kZ});
            if (every > 0 && n % every == 1) ev.push_back({bw::InputKind::KeyUp, kZ});
            frame(ev);
            if (each) each();
            if (done()) return n;
        }
        return -1;
    }
};

TEST(VeskScenePick, DeathCountChoosesScript) {
    const struct { double deaths; int script; } cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {17, 4}, {-1, 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VeskScene_Script(c.deaths), c.script) << c.deaths;
}

// The pages come from the string table of the first shipped language.
class VeskScenePages : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bwtest::load_language("chinese")); }
    void TearDown() override { Lang_Uninit(); }
};

// The fight may start only at the very end of a script, and every script gets there.
TEST_F(VeskScenePages, OnlyTheLastPageStartsTheFight) {
    for (int s = 0; s < VESK_SCENE_SCRIPTS; ++s) {
        const int dialogs = VeskScene_DialogCount(s);
        ASSERT_GT(dialogs, 0) << s;
        for (int d = 0; d < dialogs; ++d) {
            const auto pages = VeskScene_Pages(s, d);
            ASSERT_FALSE(pages.empty()) << s << "/" << d;
            for (size_t p = 0; p < pages.size(); ++p) {
                const bool last = d == dialogs - 1 && p + 1 == pages.size();
                EXPECT_EQ(pages[p].find(VESK_SCENE_ENCOUNTER) != std::string::npos, last) << s << "/" << d << "/" << p;
            }
        }
    }
    EXPECT_TRUE(VeskScene_Pages(0, 3).empty());
    EXPECT_TRUE(VeskScene_Pages(5, 0).empty());
}

TEST_F(VeskScenePages, FirstMeetingDialogs) {
    const auto greeting = VeskScene_Pages(0, 0), verdict = VeskScene_Pages(0, 1);
    ASSERT_EQ(greeting.size(), 15u);
    ASSERT_EQ(verdict.size(), 11u);
    for (const auto& p : greeting) {
        EXPECT_NE(p.find("{voice 2}{font 5}"), std::string::npos) << p;
        EXPECT_EQ(p.find("{face"), std::string::npos) << p;  // the boss is not seen yet
    }
    // The boss's face changes through these expressions, in this order.
    std::vector<int> shown;
    const std::string emotion = "{face_emotion ";
    for (const auto& p : verdict) {
        EXPECT_NE(p.find("{face 1}"), std::string::npos) << p;
        for (size_t at = p.find(emotion); at != std::string::npos; at = p.find(emotion, at + 1)) {
            const int v = std::stoi(p.substr(at + emotion.size()));
            if (shown.empty() || shown.back() != v) shown.push_back(v);
        }
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 5, 4, 2, 1, 2, 3}));
}

// Stats start afresh, yet a warp into the room still lands the player at its landmark.
TEST_F(VeskSceneTest, CreationResetsTheRunAndFreezesThePlayer) {
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_HP, 3);
    Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_LANDMARK, 0);
    Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_DIR, 90);
    enter(0);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_HP).num(), 150);
    EXPECT_EQ(vesk()->image_alpha, 0);
    char_player* p = Char_GetPlayer();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->moveable, 0);
    EXPECT_EQ(p->dir, 90);
    const double x = p->x;
    EXPECT_EQ(x, 60);
    hold({bw::vk::right}, 20);
    EXPECT_EQ(p->x, x);
}

TEST_F(VeskSceneTest, CounterWaitsWhileTheDialogIsOpen) {
    enter(0);
    ASSERT_GT(run([] { return vesk()->time == 211; }, 400, 0), 0);
    EXPECT_EQ(bw::instance_number<ui_dialog>(), 1);
    frames(300);  // nobody reads: the counter, and the boss's fade at 215, wait
    EXPECT_EQ(vesk()->time, 211);
    EXPECT_EQ(vesk()->image_alpha, 0);
    ASSERT_GT(run([] { return bw::instance_number<ui_dialog>() == 0; }, 3000, 3), 0);
    ASSERT_GT(run([] { return vesk()->time == 300; }, 200, 0), 0);
    EXPECT_GT(vesk()->image_alpha, 0.5);
    EXPECT_EQ(Char_GetPlayer()->image_alpha, 1);
}

TEST_F(VeskSceneTest, FirstMeetingPlaysBothCutsThenTheFight) {
    enter(0);
    int covers = 0, cover_frames = 0;
    double boss_x_after = -1, boss_frame_after = -1;
    const int used = run(in_battle, 8000, 3, [&] {
        if (bw::instance_number<hei>() > 0) {
            if (cover_frames++ == 0) ++covers;
        } else {
            cover_frames = 0;
        }
        if (char_vesk* v = vesk(); v && v->time == 430) {
            boss_x_after = v->x;
            boss_frame_after = v->image_index;
            EXPECT_EQ(Char_GetPlayer()->x, 160);
        }
    });
    ASSERT_GT(used, 0) << "the battle never started";
    EXPECT_EQ(covers, 1);
    EXPECT_EQ(boss_x_after, 100);
    EXPECT_EQ(boss_frame_after, 1);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_ENCOUNTER).num(), 0);
}

// Each case needs a fresh game: starting the fight keeps the overworld room as it was.
struct LaterMeeting { double deaths; double x; bool seen; };
class VeskLaterMeeting : public VeskSceneTest, public ::testing::WithParamInterface<LaterMeeting> {};

// Deaths 2: placed beside the player at once and faded in; deaths 3 and on: never seen at all.
TEST_P(VeskLaterMeeting, ShowsTheBossOrNot) {
    const LaterMeeting c = GetParam();
    enter(c.deaths);
    double max_alpha = 0, x = -1;
    ASSERT_GT(run(in_battle, 3000, 3,
                  [&] {
                      if (char_vesk* v = vesk()) {
                          max_alpha = std::max(max_alpha, v->image_alpha);
                          x = v->x;
                      }
                  }),
              0);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(max_alpha > 0.99, c.seen);
}

INSTANTIATE_TEST_SUITE_P(Deaths, VeskLaterMeeting,
                         ::testing::Values(LaterMeeting{2, 100, true}, LaterMeeting{3, 290, false},
                                           LaterMeeting{4, 290, false}));

class VeskShortMeeting : public VeskSceneTest, public ::testing::WithParamInterface<double> {};

// From three deaths on the fight starts on the page itself: nobody has to press anything; from
// four on, soon after the room starts.
TEST_P(VeskShortMeeting, NeedsNoConfirm) {
    enter(GetParam());
    const int used = run(in_battle, 1000, 0);
    ASSERT_GT(used, 0);
    if (GetParam() >= 4) {
        EXPECT_LT(used, 90 + 200);
    }
}

INSTANTIATE_TEST_SUITE_P(Deaths, VeskShortMeeting, ::testing::Values(3.0, 4.0, 9.0));

}  // namespace

// The typer never wraps: every line of every page must fit the dialog box on its own. Text
// starts at x 60 (beside the portrait when a face shows) at scale 2 of a 16 px face, so a CJK
// glyph is 32 px and any other glyph 16 px; the box's inside ends at x 604.
TEST_F(VeskScenePages, EveryLineFitsTheDialogBox) {
    auto utf8_next = [](const std::string& s, size_t& i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += size_t(n);
        return cp;
    };
    for (int script = 0; script < VESK_SCENE_SCRIPTS; ++script)
        for (int d = 0; d < VeskScene_DialogCount(script); ++d)
            for (const std::string& page : VeskScene_Pages(script, d)) {
                const bool face = page.find("{face 1}") != std::string::npos;
                const double room = 604 - (face ? 175 : 60);
                const bool spaced = page.find("{space_x") != std::string::npos;
                double width = 0;
                for (size_t i = 0; i < page.size();) {
                    if (page[i] == '{') { i = page.find('}', i) + 1; continue; }
                    if (page[i] == '&') { width = 0; ++i; continue; }
                    char32_t cp = utf8_next(page, i);
                    width += (cp >= 0x2E80 ? 32 : 16) + (spaced ? 16 : 0);
                    EXPECT_LE(width, room) << "script " << script << " dialog " << d << ": " << page;
                    if (width > room) break;
                }
            }
}
