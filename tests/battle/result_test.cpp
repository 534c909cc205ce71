// Battle results: victory text and rewards, flight with and without rewards, leaving the
// battle, and the dimming layer.
#include <gtest/gtest.h>

#include "support/battle_fixture.h"

#include "battle/battle_result.h"
#include "presentation/lang.h"
#include "presentation/screen_services.h"
#include "presentation/typer.h"

namespace {

// Follows a battle to its end by each way out: removing the enemy, fleeing, and Battle_End with a
// room to return to. The outcome is read from the battle state, the player's totals and the tagged
// text of the typer in dialog slot 0. Rewards have to be added before the battle ends, since the
// result text carries their sums. The last test covers the dimming layer on its own.
class ResultTest : public bwtest::ArenaTest {
protected:
    ResultTest() : ArenaTest("result") {}
    // Looks the typer up by id on each call, because it may have been destroyed since. A missing
    // instance or one of another type gives an empty string, which makes the tests for expected
    // text fail instead of crashing.
    static std::string line0() {
        auto* t = dynamic_cast<text_typer*>(bw::rt().find(Battle_Instance()->_dialog[0]));
        return t ? t->text : std::string();
    }
    static bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }
};

TEST_F(ResultTest, VictoryWithoutRewardsStillNamesThem) {
    Battle_RemoveEnemy(0);
    frame();
    EXPECT_EQ(Battle_GetState(), BATTLE_STATE_RESULT);
    EXPECT_EQ(Battle_GetNextState(), BATTLE_STATE_RESULT);
    const std::string t = line0();
    // With an empty string, the check below would compare nothing but the tags.
    ASSERT_FALSE(Lang_GetString("battle.result.won").empty());
    EXPECT_TRUE(contains(t, "{define `EXP` 0}{define `GOLD` 0}" + Lang_GetString("battle.result.won") + "{pause}{end}"))
        << t;
    // Nothing to return to: the battle stays in RESULT after the text is gone.
    bw::instance_destroy(bw::rt().find(Battle_Instance()->_dialog[0]));
    frames(3);
    EXPECT_EQ(Battle_GetState(), BATTLE_STATE_RESULT);
    EXPECT_EQ(bw::rt().room(), bw::rt().room_find("room_battle"));
}

TEST_F(ResultTest, VictoryPaysOutAndAnnouncesANewLv) {
    Player_SetLv(1);
    Player_SetExp(0);
    // Gold is compared with its starting amount, while EXP and LV are set to known values, as the
    // step to LV 2 depends on them.
    const double gold = Player_GetGold();
    EXPECT_EQ(Battle_RewardExp(4), 1);
    EXPECT_EQ(Battle_RewardExp(6), 1);
    EXPECT_EQ(Battle_RewardGold(7), 1);
    EXPECT_EQ(Battle_GetRewardExp(), 10);
    Battle_RemoveEnemy(0);
    frame();
    EXPECT_EQ(Player_GetExp(), 10);
    EXPECT_EQ(Player_GetGold(), gold + 7);
    EXPECT_EQ(Player_GetLv(), 2);
    const std::string t = line0();
    EXPECT_TRUE(contains(t, "{define `EXP` 10}{define `GOLD` 7}")) << t;
    // The level-up line goes between the victory text and the closing tags, which follow the
    // victory text directly when no level is gained.
    EXPECT_TRUE(contains(t, "&" + Lang_GetString("battle.result.lv_up") + "{pause}{end}")) << t;
}

// Tallies the keys for all 21 rolls from 0 to 20. The expected counts, 17 + 2 + 1 + 1, also make
// 21, so no roll can give a fifth key.
TEST(FleeText, KeysFollowTheRoll) {
    std::map<std::string, int> counts;
    for (int r = 0; r <= 20; ++r) ++counts[Battle_FleeTextKey(r)];
    EXPECT_EQ(counts["battle.result.fled.0"], 17);
    EXPECT_EQ(counts["battle.result.fled.1"], 2);
    EXPECT_EQ(counts["battle.result.fled.2"], 1);
    EXPECT_EQ(counts["battle.result.fled.3"], 1);
}

TEST_F(ResultTest, FleeingSoulRunsOffAndTakesTheTextWithIt) {
    battle_soul* soul = Battle_Soul();
    // The running soul must start from where the battle soul stood, so a known place is set before
    // fleeing.
    soul->x = 100;
    soul->y = 300;
    Battle_RewardGold(5);
    Battle_ResultFlee();
    EXPECT_EQ(Battle_GetState(), BATTLE_STATE_RESULT);
    battle_result_flee* f = bw::instance_first<battle_result_flee>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->x, 100);
    EXPECT_EQ(f->y, 300);
    const std::string t = line0();
    EXPECT_TRUE(contains(t, "{instant true}")) << t;  // shown as a choice list
    EXPECT_TRUE(contains(t, "{define `GOLD` 5}" + Lang_GetString("battle.result.fled.reward"))) << t;
    // The text does not close itself; it goes when the soul has left.
    EXPECT_FALSE(contains(t, "{end}"));
    frame();
    // One frame moves it 1.5 to the left, so the 100 pixels to the room's edge take about 67
    // frames.
    EXPECT_DOUBLE_EQ(f->x, 98.5);
    int gone = -1;
    for (int k = 1; k <= 200 && gone < 0; ++k) {
        frame();
        // The slot may be cleared or may hold the id of a destroyed typer; both count as gone. If
        // neither happens within 200 frames, gone stays -1 and the check below fails.
        if (Battle_Instance()->_dialog[0] == bw::kNoone || !bw::rt().find(Battle_Instance()->_dialog[0])) gone = k;
    }
    EXPECT_GT(gone, 60);  // about 70 frames to leave, then 20 more
    EXPECT_EQ(f->_ended, 1);
    EXPECT_EQ(Battle_GetState(), BATTLE_STATE_RESULT);
}

TEST_F(ResultTest, EndReturnsToTheRoomAndLiftsTheFader) {
    const int area = bw::rt().room_find("room_area_0");
    // The return room has to be set before Battle_End; without one the battle stays in RESULT, as
    // the first test shows.
    Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_BATTLE_ROOM_RETURN, area);
    Battle_End();
    fader* f = bw::instance_first<fader>();
    ASSERT_NE(f, nullptr);
    // The screen is fully covered before the room changes, and the same fader is still there
    // afterwards to uncover it.
    EXPECT_EQ(f->alpha, 1);
    frame();
    EXPECT_EQ(bw::rt().room(), area);
    frames(21);
    EXPECT_NEAR(f->alpha, 0, 1e-9);
}

TEST_F(ResultTest, FaderTweensToTheGivenAlpha) {
    battle_fader* f = bw::instance_first<battle_fader>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->depth, -400);
    EXPECT_EQ(Battle_FadeFader(0.6, 10), 1);
    frames(5);
    EXPECT_GT(f->alpha, 0);
    EXPECT_LT(f->alpha, 0.6);
    // 5 + 6 = 11 frames, one more than the tween's length, so it has arrived.
    frames(6);
    EXPECT_NEAR(f->alpha, 0.6, 1e-9);
}

}  // namespace
