// The final turn's chain, its last phase and the ending: the cleared flag, the restart, the
// side-cannon rows, the board margins, the silenced cannons and the stillness trident; what the
// sea phase shows inside the board, the music kept in step and the tracks' lengths.
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>

#include "support/boss_fixture.h"

#include "audio/mixer.h"
#include "audio/synth.h"
#include "battle/battle_board.h"
#include "battle/battle_enemy.h"
#include "battle/battle_soul.h"
#include "battle/battle_board.h"
#include "boss/boss_bullets.h"
#include "boss/effects.h"
#include "boss/hei.h"
#include "boss/logo.h"
#include "boss/plate_purple.h"
#include "boss/turn_8.h"
#include "boss/turn_8_common.h"
#include "presentation/screen_services.h"
#include "core/player.h"
#include "runtime/files.h"

namespace {

using bwtest::BossTest;

double cam_scale() {
    const camera* c = bw::instance_first<camera>();
    return c ? c->scale_x : 0;
}

class FinalTurnTest : public BossTest {
protected:
    FinalTurnTest() : BossTest("final_turn") {}
    void SetUp() override {
        bwtest::load_boss_sprites({"spr_fk", "spr_plate_purple", "spr_battle_shou", "spr_hei", "spr_bone",
                                   "spr_battle_soul_blue", "spr_zhong", "spr_zhong3"});
        BossTest::SetUp();
    }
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
    static void add_silent_sound(const char* name, double seconds = 0.1) {
        bw::audio::Sound s;
        s.name = name;
        s.samples.assign(size_t(48000 * seconds), 0.f);
        bw::rt().mixer().add_sound(std::move(s));
    }
    // The sea phase as the pendulum phase hands it over: full-width board, boss gone.
    battle_turn_8_1* enter_sea() {
        enter_quiet_battle(0);
        bw::instance_create<battle_turn_8>(0, 0, -500)->time = 2299;
        frame();
        battle_turn_8_1* sea = bw::instance_first<battle_turn_8_1>();
        frames(30);  // the board has opened to the full width
        return sea;
    }
    // Runs the sea phase on to its frame `n`, jumping the counter over long stretches. The gauge
    // is kept full, so its overlay never tints what is looked at.
    void sea_to(battle_turn_8_1* sea, double n, double run = 0) {
        if (n - sea->time > run) sea->time = n - run - 1;
        // A sea that stops counting (a pause, a lost instance) fails the test instead of hanging it.
        for (int guard = 0; sea->time < n; ++guard) {
            ASSERT_LT(guard, int(n) + 600) << "the sea's time stands at " << sea->time;
            dravik = 100;
            dravikLV = 0;
            frame();
        }
    }
    static uint32_t pixel(double x, double y) { return bw::rt().game_image().at(int(x), int(y)); }
    // Light grey to white, as the hands, arms, panels and spears are drawn.
    static bool bright(double x, double y) {
        const uint32_t p = pixel(x, y);
        return (p & 0xFF) >= 0xC0 && ((p >> 8) & 0xFF) >= 0xC0 && ((p >> 16) & 0xFF) >= 0xC0;
    }
    static bool inside_board(double x, double y) {
        const battle_board* b = Battle_Board();
        return b && x > b->x - b->left + 4 && x < b->x + b->right - 4 && y > b->y - b->up + 4 &&
               y < b->y + b->down - 4;
    }
    // The mixer as the headless loop runs it: a frame, then 1/60 s of sound.
    void sound_frame() {
        frame();
        bw::rt().mixer().advance(800);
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

// What the sea phase throws at the player is seen, inside the board, where it can hurt or hold.
TEST_F(FinalTurnTest, TheSeaPhaseShowsItsPiecesInsideTheBoard) {
    battle_turn_8_1* sea = enter_sea();

    // The zoom-out keeps the board centre in the middle of the screen.
    sea_to(sea, 40);
    EXPECT_GT(cam_scale(), 1.5);
    EXPECT_NEAR(bw::rt().view.x + bw::rt().view.w / 2, 320, 1e-9);
    EXPECT_NEAR(bw::rt().view.y + bw::rt().view.h / 2, 240, 1e-9);

    // From 300 on, platforms stand in the board and the blue soul can rest on one above the sea.
    sea_to(sea, 330, 200);
    std::vector<battle_plate_purple*> plates;
    bw::with_each<battle_plate_purple>([&](battle_plate_purple* p) { plates.push_back(p); });
    ASSERT_GE(plates.size(), 2u);
    battle_plate_purple* p = plates.front();
    const uint32_t c = pixel(p->x, p->y + 3);
    EXPECT_GT(int(c & 0xFF), int((c >> 8) & 0xFF) + 60) << std::hex << c;           // purple: red over green
    EXPECT_GT(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF) + 60) << std::hex << c;  // and blue over green
    battle_soul* soul = Battle_Soul();
    ASSERT_EQ(soul->object_index, bw::type_id<battle_soul_blue_down>());
    soul->x = p->x - 4;
    soul->y = p->y - 30;
    dravik = 100;
    frames(12);
    EXPECT_LT(soul->y, p->y);
    EXPECT_LT(soul->y, sea->sea_top);
    EXPECT_EQ(dravik, 100) << "the soul stood in the sea";

    // The tint of frame 30 lies evenly over the whole screen, outside the board too.
    const uint32_t tint = pixel(10, 10);
    EXPECT_NE(tint & 0xFFFFFF, 0u);
    for (auto [x, y] : {std::pair{630, 10}, std::pair{10, 470}, std::pair{630, 470}, std::pair{320, 60}})
        EXPECT_EQ(pixel(x, y), tint) << x << "," << y;

    // 3120: a hand rises out of the bottom of the board with its arm above it.
    sea_to(sea, 3185, 70);
    battle_shou* hand = bw::instance_first<battle_shou>();
    ASSERT_NE(hand, nullptr);
    ASSERT_NEAR(hand->y, 300, 1);
    EXPECT_TRUE(bright(hand->x, hand->y)) << "the hand";
    EXPECT_TRUE(bright(hand->x, hand->y - 45)) << "its arm";

    // 3570: three masked panels hang into the board.
    sea_to(sea, 3632, 65);
    int panels = 0;
    bw::with_each<battle_board_fk>([&](battle_board_fk* f) {
        ++panels;
        EXPECT_EQ(f->sprite_index, bw::Assets::get().sprite_id("spr_fk"));
    });
    EXPECT_EQ(panels, 3);
    EXPECT_TRUE(bright(320, 190));
    EXPECT_TRUE(bright(120, 250));
    EXPECT_TRUE(bright(520, 250));

    // 4500: hands sweep in from the left; only what reaches into the board is seen.
    sea_to(sea, 4560, 65);
    int arms = 0;
    bw::with_each<battle_shou>([&](battle_shou* h) {
        if (h->x < 20 || h->x > 620 || h->y < 300) return;
        ++arms;
        const double y = 300, x = h->x - 4 + 8 * (h->y - y) / 90;  // a point on the arm
        EXPECT_TRUE(bright(x, y)) << h->x;
        if (h->y > 330) { EXPECT_FALSE(bright(h->x, h->y)) << "a hand below the board stays hidden"; }
    });
    EXPECT_GE(arms, 1);

    // 4530 to 5190: spears thrust their heads across the board and hurt there.
    auto heads_inside = [&](double group) {
        int seen = 0;
        bw::with_each<battle_tm>([&](battle_tm* t) {
            if (t->object_index != bw::type_id<battle_tm>() || t->id2 != group) return;
            const double a = t->image_angle * 3.14159265358979 / 180;
            const double hx = t->x - 140 * std::sin(a), hy = t->y - 140 * std::cos(a);  // 12 px behind the tip
            if (!inside_board(hx, hy)) return;
            ++seen;
            EXPECT_TRUE(bright(hx, hy)) << "group " << group << " at " << t->x << "," << t->y;
        });
        return seen;
    };
    sea_to(sea, 4585, 30);
    EXPECT_GE(heads_inside(1), 8);
    sea_to(sea, 4705, 130);
    EXPECT_GE(heads_inside(2), 8);
    sea_to(sea, 4875, 80);

    EXPECT_GE(heads_inside(3), 8);
    EXPECT_GE(heads_inside(4), 8);
    battle_tm* spear = nullptr;
    bw::with_each<battle_tm>([&](battle_tm* t) {
        if (!spear && t->id2 == 3 && inside_board(t->x, t->y - 140)) spear = t;
    });
    ASSERT_NE(spear, nullptr);
    Player_SetHp(100);
    soul = Battle_Soul();
    soul->x = spear->x;
    soul->y = spear->y - 140;
    frame();
    EXPECT_LT(Player_GetHp(), 100) << "a spear head inside the board hurts";

    // 4950: twelve hands rise, arms up, across the width of the board.
    sea_to(sea, 4992, 45);

    int risen = 0;
    bw::with_each<battle_shou2>([&](battle_shou2* h) {
        if (h->x < 10 || h->x > 630) return;
        ++risen;
        EXPECT_TRUE(bright(h->x, h->y)) << "hand at " << h->x;
        EXPECT_TRUE(bright(h->x, h->y - 45)) << "arm at " << h->x;
    });
    EXPECT_GE(risen, 10);
}

// The sea drawn row by row is exactly the sea of 640 overlapping columns: for waves of every
// kind (tops on pixel edges and centres, steep, above the board, below the bottom), onto a
// board with or without its window, over whatever was drawn before.
TEST(FinalTurnSea, RowsGiveThePictureOfTheColumns) {
    using final_turn::kSeaBottom;
    using final_turn::kSeaColumns;
    struct Case {
        const char* name;
        double (*top)(int x);
        bool window;
    } cases[] = {
        {"gentle wave", [](int x) { return 320 + 5 * std::sin(x * 0.005) * std::sin(x * 0.02); }, false},
        {"tops on edges and centres", [](int x) { return 300 + (x % 7) * 0.5; }, true},
        {"steep teeth", [](int x) { return x % 2 ? 100.25 : 479.5; }, false},
        {"above the board", [](int x) { return -20.0 - x; }, true},
        {"below the bottom", [](int x) { return x < 320 ? 480.0 + x : 479.6; }, false},
        {"level", [](int) { return 399.5; }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::array<double, kSeaColumns> top;
        for (int x = 0; x < kSeaColumns; ++x) top[size_t(x)] = k.top(x);
        bw::gfx::Image out[2] = {bw::gfx::Image(kSeaColumns, kSeaBottom), bw::gfx::Image(kSeaColumns, kSeaBottom)};
        for (bw::gfx::Image& img : out)
            for (size_t i = 0; i < img.px.size(); ++i) img.px[i] = uint32_t(i * 2654435761u) | 0x20000000u;
        bw::gfx::Image screen(8, 8);
        bw::gfx::Canvas cv(&screen);
        for (int n = 0; n < 2; ++n) {
            if (k.window) cv.set_window(&out[n], 37, 250, 566, 136);
            ASSERT_TRUE(cv.push_target(&out[n]));
            cv.set_colour(0x0000FF);
            if (n == 0) {
                for (int x = 0; x < kSeaColumns; ++x) cv.draw_rectangle(x, top[size_t(x)], x + 1, kSeaBottom);
            } else {
                final_turn::draw_sea(cv, top);
            }
            cv.pop_target();
        }
        EXPECT_EQ(out[0].px, out[1].px);
    }
}

// Each object keeps its own track at (time - T0) / 60 s: after a jump of its counter and after a
// slow frame (the track ran ahead), but a drift under 0.2 s is left alone.
TEST_F(FinalTurnTest, EachObjectKeepsItsTrackInStep) {
    for (const char* t : {"spq", "spq_2", "spq_3", "spq_4"}) add_silent_sound(t, 20);
    enter_quiet_battle(0);
    struct Case { const char* type; double t0; };
    for (const Case& c : {Case{"battle_turn_8", 150}, Case{"battle_turn_8_1", 30}, Case{"battle_turn_8_2", 30}}) {
        SCOPED_TRACE(c.type);
        bw::Instance* o = final_turn::spawn(c.type, 0, 0, -500);
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(o->set_field("time", c.t0 - 1));
        sound_frame();  // the track starts
        auto expected = [&] {
            bw::value t;
            o->get_field("time", t);
            return (t.num() - c.t0) / 60;
        };
        ASSERT_GE(Vesk_DebugTrackPosition(c.type), 0);
        o->set_field("time", 1001);
        sound_frame();
        EXPECT_NEAR(Vesk_DebugTrackPosition(c.type), expected(), 1e-3) << "after a jump";
        bw::rt().mixer().advance(800 * 30);  // a slow frame: half a second of sound at once
        sound_frame();
        EXPECT_NEAR(Vesk_DebugTrackPosition(c.type), expected(), 1e-3) << "after a slow frame";
        bw::rt().mixer().advance(800 * 6);
        sound_frame();
        EXPECT_NEAR(Vesk_DebugTrackPosition(c.type), expected() + 0.1, 1e-3) << "a small drift stays";
        bw::value track;
        o->get_field("bgm", track);
        bw::rt().mixer().stop(int(track.num()));
        bw::instance_destroy(o);
    }
    EXPECT_EQ(Vesk_DebugTrackPosition("battle_turn_8"), -1);
}

// Each track is played once: it lasts its phase, and is over by the time the next object starts
// its own track 30 frames into it (the last one by the restart, which stops every sound).
TEST_F(FinalTurnTest, EachTrackEndsByItsHandOver) {
    struct Case { const char* name; double last_frame, t0; };
    for (const Case& c : {Case{"spq_2", 2300, 150}, Case{"spq_3", 5580, 30}, Case{"spq_4", 5600, 30}}) {
        SCOPED_TRACE(c.name);
        std::ifstream in(std::string(BW_SOURCE_DIR) + "/assets/audio/" + c.name + ".mus");
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::string> warnings;
        const bw::audio::Sound s = bw::audio::synthesize(text.str(), c.name, c.name, warnings);
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        const double phase = (c.last_frame - c.t0) / 60;
        EXPECT_LT(s.seconds(), phase + 0.5) << "the next track starts half a second after the hand-over";
        EXPECT_GE(s.seconds(), phase) << "the music covers its phase";
    }
}

TEST_F(FinalTurnTest, JumpingToTheLastPhaseEndsEveryFinalTurnObject) {
    add_silent_sound("spq_3", 20);
    enter_quiet_battle(0);
    bw::instance_create<battle_turn_8>(0, 0, -500);
    battle_turn_8_1* sea = bw::instance_create<battle_turn_8_1>(0, 0, -500);
    sea->time = 29;
    frame();
    const int track = int(sea->bgm);
    ASSERT_TRUE(bw::rt().mixer().is_playing(track));
    EXPECT_EQ(Vesk_DebugFinalPhase(100), 1);
    EXPECT_EQ(bw::instance_number<battle_turn_8>(), 0);
    EXPECT_EQ(bw::instance_number<battle_turn_8_1>(), 0);
    EXPECT_FALSE(bw::rt().mixer().is_playing(track));
    frames(3);
    ASSERT_EQ(bw::instance_number<battle_turn_8_2>(), 1);
    EXPECT_EQ(bw::instance_first<battle_turn_8_2>()->time, 103);
}

}  // namespace
