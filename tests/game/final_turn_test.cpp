// The final turn's chain, its last phase and the ending: the cleared flag, the restart, the
// side-cannon rows, the board margins, the silenced cannons and the stillness trident.
#include <cmath>
#include <fstream>
#include <sstream>

#include "boss_fixture.h"

#include "audio/mixer.h"
#include "battle/battle_board.h"
#include "battle/battle_enemy.h"
#include "battle/battle_soul.h"
#include "boss/boss_bullets.h"
#include "boss/logo.h"
#include "boss/turn_8.h"
#include "core/player.h"
#include "runtime/files.h"

namespace {

using bwtest::BossTest;

class FinalTurnTest : public BossTest {
protected:
    FinalTurnTest() : BossTest("final_turn") {}
    // The battle with the opening cleared away: no turn, no bubble, no board tween.
    void enter_quiet_battle(double difficulty) {
        enter_battle(difficulty);
        body_at_rest();
        // A turn that never times out, as the final turn keeps it.
        Battle_SetState(BATTLE_STATE_TURN);
        Battle_SetTurnTime(-1);
        frame();
        body_at_rest();
        bw::instance_destroy_all(bw::type_id<battle_dialog_enemy>());
        if (battle_board* b = Battle_Board()) Anim_Destroy(b->id);
    }
    // The last phase, already at `at` counted frames.
    battle_turn_8_2* last_phase(double at) {
        auto* t = bw::instance_create<battle_turn_8_2>(0, 0, -500);
        t->time = at;
        return t;
    }
    std::string cleared_file() const {
        std::ifstream in(dir() / "dravikndtg.sav");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void add_silent_sound(const char* name) {
        bw::audio::Sound s;
        s.name = name;
        s.samples.assign(4800, 0.f);
        bw::rt().mixer().add_sound(std::move(s));
    }
};

TEST_F(FinalTurnTest, SurvivingRecordsOnlyTheCurrentDifficultyAtFrame5420ThenRestarts) {
    enter_quiet_battle(1);
    nd0 = 0;
    nd1 = 0;
    nd2 = 1;
    last_phase(5418);
    frame();  // 5419
    EXPECT_FALSE(std::filesystem::exists(dir() / "dravikndtg.sav"));
    EXPECT_EQ(nd1, 0);
    frame();  // 5420
    EXPECT_EQ(nd1, 1);
    EXPECT_EQ(nd0, 0);
    EXPECT_EQ(nd2, 1);
    nd0 = nd1 = nd2 = 0;
    Dravik_LoadSaves();
    EXPECT_EQ(nd0, 0);
    EXPECT_EQ(nd1, 1);
    EXPECT_EQ(nd2, 1);

    frames(179);  // 5599: still fighting
    EXPECT_NE(Battle_Instance(), nullptr);
    frames(3);    // 5600 asks for the restart; the next frame starts afresh
    EXPECT_EQ(Battle_Instance(), nullptr);
    EXPECT_EQ(bw::instance_number<battle_turn_8_2>(), 0);
}

TEST_F(FinalTurnTest, EachDifficultySetsItsOwnFlag) {
    struct Case { double difficulty; double want[3]; };
    for (const Case& c : {Case{0, {1, 0, 0}}, Case{1, {0, 1, 0}}, Case{2, {0, 0, 1}}}) {
        nd0 = nd1 = nd2 = 0;
        ASSERT_TRUE(Turn8_RecordCleared(c.difficulty));
        nd0 = nd1 = nd2 = 5;
        Dravik_LoadSaves();
        EXPECT_EQ(nd0, c.want[0]) << c.difficulty;
        EXPECT_EQ(nd1, c.want[1]) << c.difficulty;
        EXPECT_EQ(nd2, c.want[2]) << c.difficulty;
    }
}

TEST_F(FinalTurnTest, DyingBeforeTheEndKeepsTheOldFlags) {
    enter_quiet_battle(0);
    nd0 = 0;
    last_phase(5000);
    Player_SetHp(0);
    frames(3);
    EXPECT_EQ(Battle_Instance(), nullptr);  // the game-over room took over
    EXPECT_EQ(nd0, 0);
    EXPECT_FALSE(std::filesystem::exists(dir() / "dravikndtg.sav"));
}

TEST_F(FinalTurnTest, ASideCannonNeverRepeatsTheRowBeforeIt) {
    int previous = 0;
    bool seen[16] = {};
    for (int i = 0; i < 2000; ++i) {
        const int r = Turn8_NextRow(previous);
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 15);
        ASSERT_NE(r, previous);
        seen[r] = true;
        previous = r;
    }
    for (int r = 1; r <= 15; ++r) EXPECT_TRUE(seen[r]) << r;
}

TEST_F(FinalTurnTest, TheSoulStaysInsideTheBoardMargins) {
    enter_quiet_battle(0);
    battle_board* b = Battle_Board();
    ASSERT_NE(b, nullptr);
    last_phase(3300);  // between scripted board changes
    b->x = 320;
    b->y = 320;
    b->left = b->right = b->up = b->down = 65;
    struct Case { double x, y, want_x, want_y; };
    for (const Case& c : {Case{0, 0, 263, 262}, Case{640, 480, 377, 378}, Case{300, 330, 300, 330},
                          Case{320, 500, 320, 378}}) {
        battle_soul* s = Battle_Soul();
        ASSERT_NE(s, nullptr);
        Player_SetSpd(0);
        s->x = c.x;
        s->y = c.y;
        frame();
        EXPECT_NEAR(s->x, c.want_x, 1e-9) << c.x << "," << c.y;
        EXPECT_NEAR(s->y, c.want_y, 1e-9) << c.x << "," << c.y;
    }
}

TEST_F(FinalTurnTest, CannonsFallSilentFromFrame1620) {
    add_silent_sound("snd_blaster_beam");
    add_silent_sound("snd_blaster_intro");
    enter_quiet_battle(0);
    bw::audio::Mixer& m = bw::rt().mixer();
    EXPECT_EQ(m.get_gain(m.sound_id("snd_blaster_beam")), 1);
    last_phase(1618);
    frame();
    EXPECT_EQ(m.get_gain(m.sound_id("snd_blaster_beam")), 1);
    frame();
    EXPECT_EQ(m.get_gain(m.sound_id("snd_blaster_beam")), 0);
    EXPECT_EQ(m.get_gain(m.sound_id("snd_blaster_intro")), 0);
}

TEST_F(FinalTurnTest, TheChainHandsOverAndTheBossReturnsWithHeals) {
    enter_quiet_battle(2);
    auto* first = bw::instance_create<battle_turn_8>(0, 0, -500);
    first->time = 2299;
    frame();
    EXPECT_EQ(bw::instance_number<battle_turn_8_1>(), 1);
    EXPECT_EQ(leg()->x, 1000);
    frame();
    EXPECT_EQ(bw::instance_number<battle_turn_8>(), 0);

    battle_turn_8_1* sea = bw::instance_first<battle_turn_8_1>();
    sea->time = 5579;
    frame();
    EXPECT_EQ(bw::instance_number<battle_turn_8_2>(), 1);
    frames(10);
    EXPECT_EQ(bw::instance_number<battle_turn_8_1>(), 0);

    // The boss's return heals 20 HP at difficulty 2 and puts him at the left.
    battle_turn_8_2* last = bw::instance_first<battle_turn_8_2>();
    last->time = 2224;
    Player_SetHp(10);
    frame();
    EXPECT_EQ(Player_GetHp(), std::fmin(30, Player_GetHpMax()));
    EXPECT_EQ(leg()->x, 170);
}

// The sea's middle stretch flips the view left to right; the flipped view must still be over the room.
TEST_F(FinalTurnTest, TheMirroredStretchKeepsTheRoomInView) {
    enter_quiet_battle(0);
    auto* sea = bw::instance_create<battle_turn_8_1>(0, 0, -500);
    frames(181);  // the opening zoom-out has settled
    auto centre_x = [] { return bw::rt().view.x + bw::rt().view.w / 2; };
    sea->time = 1199;
    frames(2);
    EXPECT_TRUE(bw::rt().view.mirror_x);
    EXPECT_DOUBLE_EQ(centre_x(), 320);
    sea->time = 2159;
    frames(2);
    EXPECT_FALSE(bw::rt().view.mirror_x);
    EXPECT_DOUBLE_EQ(centre_x(), 320);
}

TEST_F(FinalTurnTest, AStillBlueSoulDrawsOneTridentAfter180Frames) {
    enter_quiet_battle(0);
    auto* sea = bw::instance_create<battle_turn_8_1>(0, 0, -500);
    sea->time = 3119;
    frame();  // 3120 arms the watch for 3420
    Battle_SetSoul(bw::type_id<battle_soul_blue_down>());
    auto tridents = [] { return bw::instance_number<battle_3cj>(); };
    frames(299 + 170);
    EXPECT_EQ(tridents(), 0);
    // A step sideways resets the count.
    if (battle_soul* s = Battle_Soul()) s->x += 3;
    frames(175);
    EXPECT_EQ(tridents(), 0);
    frames(10);
    EXPECT_EQ(tridents(), 1);
    frames(120);
    EXPECT_EQ(tridents(), 1);
}

}  // namespace
