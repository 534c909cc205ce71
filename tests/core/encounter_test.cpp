// Encounters: the table and its fallbacks, both ways into the battle and the transition's timing.
#include <gtest/gtest.h>

#include "support/support.h"

#include <filesystem>
#include <unistd.h>

#include "core/encounter.h"
#include "core/flag.h"
#include "presentation/bgm.h"
#include "presentation/screen_services.h"
#include "runtime/api.h"
#include "runtime/files.h"
#include "runtime/random.h"

namespace {

// The overworld player and the battle controller may not be built yet: a bare stand-in under
// their own name carries the one field the transition touches.
struct standin : bw::Instance {
    // Starts at 1, so a test can watch the transition take it to 0 and give it back.
    double _moveable_encounter = 1;
    void on_draw() override {}
};
int type_or_standin(const char* name) {
    auto& reg = bw::TypeRegistry::get();
    reg.finalize();
    if (const bw::ObjectType* t = reg.find(name)) return t->id;
    bw::register_type<standin, bw::Instance>(
        name, [](bw::FieldList<standin>& f) { f.add("_moveable_encounter", &standin::_moveable_encounter); });
    reg.finalize();
    return reg.find(name)->id;
}
// Does not finalize the registry itself, so it relies on SetUp having gone through type_or_standin
// first. An unknown name gives -1.
int T(const char* name) {
    const bw::ObjectType* t = bw::TypeRegistry::get().find(name);
    return t ? t->id : -1;
}

class EncounterTest : public ::testing::Test {
protected:
    // Both types must be registered before the runtime starts, since the rooms and the code under
    // test look them up by name. The room change needs a frame of its own to take effect.
    void SetUp() override {
        type_or_standin("char_player");
        type_or_standin("battle");
        bw::reset_runtime();
        bw::rt().start();
        frame();  // start-up: services up, on to the title
        bw::rt().room_goto(area());
        frame();
        // The room places the player; each case decides whether it wants one.
        bw::instance_destroy_all(T("char_player"));
        frame();
        // Encounter ids start at 0, so -1 lets a test tell "nothing was started" from "encounter 0
        // was started".
        Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_ENCOUNTER, -1);
    }
    void TearDown() override {
        bw::reset_runtime();
    }
    static void frame() { bw::rt().run_frame({}); }
    static int area() { return bw::rt().room_find("room_area_0"); }
    static int battle_room() { return bw::rt().room_find("room_battle"); }
    static bw::Instance* add_player(double x = 100, double y = 200) {
        return bw::rt().create(T("char_player"), x, y);
    }
    // Null while no transition is running, which is how the tests see that one never began or has
    // ended.
    static encounter_anim* anim() { return bw::instance_first<encounter_anim>(); }

    // Frames after the call at which each step of the transition was first seen.
    struct Timeline {
        // Here -1 means "not seen yet". run() uses it to record the first sighting of a step and
        // to stop once the room is reached.
        int black = -1, glide = -1, room = -1;
        std::vector<int> flashes;
        double soul_x_at_room = 0, soul_y_at_room = 0;
        bool exclamation_gone_at_black = false;
    };
    // Steps the runtime and samples the transition after each frame, so k = 1 is the state after
    // the first frame run here. It gives up after 200 frames, and a step that never came keeps its
    // -1.
    static Timeline run() {
        Timeline t;
        double last_soul = 0, soul_x = 0, soul_y = 0;
        for (int k = 1; k <= 200 && t.room < 0; ++k) {
            frame();
            if (bw::rt().room() == battle_room()) {
                t.room = k;
                // The position comes from the last frame in which the transition was still seen,
                // because it is not sampled again once the battle room is up.
                t.soul_x_at_room = soul_x;
                t.soul_y_at_room = soul_y;
                break;
            }
            encounter_anim* a = anim();
            // Such a frame still counts in k, but leaves the remembered soul state as it was.
            if (!a) continue;
            if (t.black < 0 && a->_draw_black != 0) {
                t.black = k;
                t.exclamation_gone_at_black = bw::instance_number<exclamation>() == 0;
            }
            // A flash is the frame where the soul goes from hidden to drawn while _flash is above
            // the number already recorded. With two recorded, the third needs _flash above 2, so
            // the soul merely being switched on again is not taken for another flash.
            if (a->_draw_soul != 0 && last_soul == 0 && a->_flash > double(t.flashes.size())) t.flashes.push_back(k);
            // A hidden player counts as the start of the glide only once the black screen has been
            // seen.
            if (t.glide < 0 && t.black >= 0 && a->_draw_player == 0) t.glide = k;
            // Updated after the flash check, which needs the value of the previous sampled frame.
            last_soul = a->_draw_soul;
            soul_x = a->_draw_soul_x;
            soul_y = a->_draw_soul_y;
        }
        return t;
    }
    // As a member it is built before SetUp and outlives TearDown, so the runtime starts and stops
    // inside its lifetime.
    bwtest::TempWorkDir work{"encounter"};
};

}  // namespace

TEST_F(EncounterTest, TableAndFallbacks) {
    EXPECT_TRUE(Encounter_IsExists(0));
    EXPECT_TRUE(Encounter_IsExists(1));
    EXPECT_FALSE(Encounter_IsExists(2));
    EXPECT_EQ(Encounter_GetEnemy(0, 1), T("battle_vesk"));
    EXPECT_EQ(Encounter_GetEnemy(1, 1), T("battle_enemy"));
    EXPECT_EQ(Encounter_GetEnemy(0, 0), -1);
    // Enemy slots run from 0 to 2, so 3 is out of range and gives the same -1 as an empty slot.
    EXPECT_EQ(Encounter_GetEnemy(0, 3), -1);
    EXPECT_EQ(Encounter_GetMenuDialog(0), "* ......");
    EXPECT_EQ(Encounter_GetMenuDialog(1), "* You encountered nothing!");
    EXPECT_FALSE(Encounter_IsQuick(0));
    // No record: every getter answers its fallback, "quick" included.
    EXPECT_EQ(Encounter_GetEnemy(2, 0), -1);
    EXPECT_EQ(Encounter_GetMenuDialog(2), "");
    EXPECT_EQ(Encounter_GetBGM(2), -1);
    EXPECT_TRUE(Encounter_IsPauseBGM(2));
    EXPECT_TRUE(Encounter_IsMenuMercyFleeEnabled(2));
    // This differs from a stored record, where leaving "quick" out gives false. Callers that care
    // must ask Encounter_IsExists first.
    EXPECT_TRUE(Encounter_IsQuick(2));
    EXPECT_EQ(Encounter_GetSoulX(2), 48);
    EXPECT_EQ(Encounter_GetSoulY(2), 454);
}

TEST_F(EncounterTest, SetReplacesEveryFieldAndChecksKinds) {
    EXPECT_EQ(Encounter_Set(5, 1, 2, 3, "x", 7, 0, 0, 1, 10, 20), 1);
    EXPECT_EQ(Encounter_GetBGM(5), 7);
    EXPECT_TRUE(Encounter_IsQuick(5));
    // The second call stops after the dialog. The fields left out go back to their defaults
    // instead of keeping 7, 0, 0, 1, 10 and 20 from the first call.
    EXPECT_EQ(Encounter_Set(5, 4, 5, 6, "y"), 1);
    EXPECT_EQ(Encounter_GetEnemy(5, 2), 6);
    EXPECT_EQ(Encounter_GetBGM(5), -1);
    EXPECT_TRUE(Encounter_IsMenuMercyFleeEnabled(5));
    EXPECT_TRUE(Encounter_IsPauseBGM(5));
    EXPECT_FALSE(Encounter_IsQuick(5));
    EXPECT_EQ(Encounter_GetSoulX(5), 48);
    EXPECT_EQ(Encounter_GetSoulY(5), 454);

    // Text where a number belongs, or a number where text belongs, makes that field read as its
    // fallback: "no" still means fleeing is enabled, and "left" gives 48.
    Encounter_Set(6, "a", 1, 2, 99, "music", "no", 0, 0, "left");
    EXPECT_EQ(Encounter_GetEnemy(6, 0), -1);
    EXPECT_EQ(Encounter_GetMenuDialog(6), "");
    EXPECT_EQ(Encounter_GetBGM(6), -1);
    EXPECT_TRUE(Encounter_IsMenuMercyFleeEnabled(6));
    EXPECT_EQ(Encounter_GetSoulX(6), 48);

    EXPECT_EQ(Encounter_Set(-1, 1, 2, 3, "z"), 0);
    EXPECT_FALSE(Encounter_IsExists(-1));
}

TEST_F(EncounterTest, UnknownIdIsRefused) {
    add_player();
    EXPECT_EQ(Encounter_Start(9), 0);
    frame();
    EXPECT_EQ(bw::rt().room(), area());
    EXPECT_EQ(anim(), nullptr);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_ENCOUNTER).num(), -1);
}

// With no player to animate, the flags are written inside the call itself and the room change
// follows in the next frame.
TEST_F(EncounterTest, WithoutPlayerTheBattleStartsAtOnce) {
    EXPECT_EQ(Encounter_Start(0, 1, 1), 1);
    EXPECT_EQ(anim(), nullptr);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_ENCOUNTER).num(), 0);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_BATTLE_ROOM_RETURN).num(), area());
    // The area is made persistent so that its state is kept while the battle room is up.
    EXPECT_TRUE(bw::rt().room_persistent(area()));
    frame();
    EXPECT_EQ(bw::rt().room(), battle_room());
}

TEST_F(EncounterTest, OverworldMusicPausesOnlyWhenTheEncounterAsks) {
    bw::audio::Sound s;
    s.name = "encounter_test_music";
    s.samples.assign(48000, 0.25f);
    const int music = bw::rt().mixer().add_sound(std::move(s));
    // The last argument is the pause setting. With 0 here, encounter 3 leaves the music playing,
    // while encounter 0 from the table pauses it.
    Encounter_Set(3, -1, -1, -1, "* keep", -1, 1, 0);
    for (double id : {3.0, 0.0}) {
        ASSERT_EQ(BGM_Play(0, music), 1);
        Encounter_Start(id, 0);
        EXPECT_EQ(BGM_IsPaused(0), id == 0 ? 1 : 0) << id;
        // Stopped so that the next pass starts from music that is playing and not paused.
        BGM_Stop(0);
    }
}

TEST_F(EncounterTest, DuringABattleTheReturnRoomStays) {
    bw::rt().create(T("battle"), 0, 0);
    // 77 is a marker. If the call stored the current room as it does outside a battle, the marker
    // would be gone.
    Flag_Set(FLAG_TYPE_TEMP, FLAG_TEMP_BATTLE_ROOM_RETURN, 77);
    EXPECT_EQ(Encounter_Start(1, 0), 1);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_ENCOUNTER).num(), 1);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_BATTLE_ROOM_RETURN).num(), 77);
    EXPECT_FALSE(bw::rt().room_persistent(area()));
    frame();
    EXPECT_EQ(bw::rt().room(), battle_room());
}

TEST_F(EncounterTest, TransitionTimingWithoutExclamation) {
    bw::Instance* p = add_player(100, 200);
    ASSERT_EQ(Encounter_Start(0, 1, 0), 1);
    ASSERT_NE(anim(), nullptr);
    bw::value lock;
    ASSERT_TRUE(p->get_field("_moveable_encounter", lock));
    // The player is locked by the call itself, before any frame has run.
    EXPECT_EQ(lock.num(), 0);
    const Timeline t = run();
    EXPECT_EQ(t.black, 2);
    // Flashes come 8 frames apart, the glide starts 4 frames after the last one and lasts 40: 23 +
    // 40 = 63.
    EXPECT_EQ(t.flashes, (std::vector<int>{3, 11, 19}));
    EXPECT_EQ(t.glide, 23);
    EXPECT_EQ(t.room, 63);
    EXPECT_NEAR(t.soul_x_at_room, 48, 1e-9);
    EXPECT_NEAR(t.soul_y_at_room, 454, 1e-9);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_ENCOUNTER).num(), 0);
    // The battle's status line rewrites the flag defaults as the battle starts, return room included.
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_BATTLE_ROOM_RETURN).num(), -1);
    // The battle room comes up out of black.
    fader* f = bw::instance_first<fader>();
    ASSERT_NE(f, nullptr);
    EXPECT_GT(f->alpha, 0.9);
    // 25 frames are enough for the fade to reach 0, and the fader must stay alive that long
    // because the pointer is reused.
    for (int i = 0; i < 25; ++i) frame();
    EXPECT_EQ(f->alpha, 0);
}

TEST_F(EncounterTest, GlideStartsFromThePlayersChest) {
    add_player(100, 200);
    camera* cam = bw::instance_first<camera>();
    ASSERT_NE(cam, nullptr);
    cam->x = 20;  // the camera owns the view
    cam->y = 40;
    Encounter_Start(0, 1, 0);
    frame();
    frame();
    ASSERT_NE(anim(), nullptr);
    // Room positions become screen positions by subtracting the camera and doubling: (100 - 20) *
    // 2 = 160.
    EXPECT_EQ(anim()->_draw_soul_x, 160);
    EXPECT_EQ(anim()->_draw_soul_y, (200 + 17 - 40) * 2);  // the stand-in has no sprite
}

TEST_F(EncounterTest, ExclamationMarkDelaysTheBlackScreen) {
    for (uint64_t seed : {1u, 4u, 5u}) {  // lifetimes 40, 38 and 34
        // Each seed needs a fresh runtime, so the fixture's own steps are repeated by hand.
        // Seeding comes after SetUp, so that nothing drawn during start-up shifts the lifetime.
        SetUp();
        bw::rng().seed(seed);
        add_player();
        Encounter_Start(0);
        frame();
        exclamation* e = bw::instance_first<exclamation>();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->depth, -1600);
        const double life = e->time;
        EXPECT_GE(life, 30);
        EXPECT_LE(life, 40);
        const Timeline t = run();
        // One frame was already spent before run(). With a lifetime of 40, run() sees black at 40,
        // which is frame 41 after the call.
        EXPECT_EQ(1 + t.black, 1 + int(life)) << "seed " << seed;  // run() starts at the second frame
        EXPECT_TRUE(t.exclamation_gone_at_black);
        // The same distance as without the mark, 63 - 2 = 61: the mark delays the transition but
        // does not stretch it.
        EXPECT_EQ(t.room, t.black + 61) << "seed " << seed;
        TearDown();
    }
}

TEST_F(EncounterTest, QuickEncounterHalvesThePhases) {
    Encounter_Set(2, -1, -1, -1, "* quick", -1, 1, 1, 1);
    add_player();
    Encounter_Start(2, 1, 0);
    const Timeline t = run();
    EXPECT_EQ(t.black, 2);
    // Flashes are 4 frames apart instead of 8, and the glide takes 20 frames instead of 40: 13 +
    // 20 = 33. The black screen still comes at frame 2.
    EXPECT_EQ(t.flashes, (std::vector<int>{3, 7, 11}));
    EXPECT_EQ(t.glide, 13);
    EXPECT_EQ(t.room, 33);
    EXPECT_NEAR(t.soul_x_at_room, 48, 1e-9);
}

TEST_F(EncounterTest, TransitionEndsQuietlyWhenTheEncounterIsGone) {
    bw::Instance* p = add_player();
    Encounter_Start(0, 1, 0);
    // Removes the table while the transition is running. Its next step finds no record, so it ends
    // and gives the player movement back.
    Encounter_Uninit();
    frame();
    EXPECT_EQ(anim(), nullptr);
    bw::value lock;
    p->get_field("_moveable_encounter", lock);
    EXPECT_EQ(lock.num(), 1);
    // Longer than the 63 frames of a full transition, so a battle that was merely delayed would
    // show up here.
    for (int i = 0; i < 70; ++i) frame();
    EXPECT_EQ(bw::rt().room(), area());
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_ENCOUNTER).num(), -1);
    // Builds the table again, so this test does not leave it torn down.
    Encounter_Init();
}

// The mark was asked for here, so both it and the transition have to go within one frame of the
// player being destroyed.
TEST_F(EncounterTest, TransitionEndsWhenThePlayerLeaves) {
    bw::Instance* p = add_player();
    Encounter_Start(0, 1, 1);
    bw::instance_destroy(p);
    frame();
    EXPECT_EQ(anim(), nullptr);
    EXPECT_EQ(bw::instance_number<exclamation>(), 0);
}
