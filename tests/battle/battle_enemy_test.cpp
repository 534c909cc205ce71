// Enemy slots, hooks, speech bubbles and the death dissolve, in a live battle room.
#include <gtest/gtest.h>

#include "battle/battle_enemy.h"
#include "core/input_map.h"
#include "support/battle_menu_support.h"
#include "runtime/assets.h"

namespace {

// Logs its hooks; on init it names itself after its slot.
class slot_test_enemy : public battle_enemy {
public:
    // The log keeps (slot, hook) pairs in call order, which lets tests check both who was called
    // and when. The name set at init shows which slot the enemy was in when that hook ran.
    void on_user(int hook) override {
        bwtest::hook_log().push_back({int(_enemy_slot), hook});
        if (hook == BATTLE_ENEMY_EVENT_INIT) Battle_SetEnemyName(_enemy_slot, "* E" + std::to_string(int(_enemy_slot)));
    }
};
// A registered type outside the battle_enemy family, used to show that slots refuse it.
class not_an_enemy : public bw::Instance {};

}  // namespace

BW_REGISTER(slot_test_enemy, battle_enemy) {}
BW_REGISTER(not_an_enemy, bw::Instance) {}

namespace {

class EnemySlots : public bwtest::BattleTest {
protected:
    EnemySlots() : BattleTest("benemy") {}
    // Slot functions take a type or an instance through the same double argument: a type creates a
    // new enemy, an instance id places an existing one.
    double enemy_type() const { return bw::type_id<slot_test_enemy>(); }
};

TEST_F(EnemySlots, TypePlacedInSlotGetsPositionCentreAndOnlyItsInitHook) {
    // The three arguments fill slots 0 to 2, and -1 leaves a slot empty. The log is empty when
    // enter() returns, so the single entry checked below comes from the Battle_SetEnemy call.
    enter(-1, enemy_type(), -1);
    ASSERT_EQ(Battle_SetEnemy(enemy_type(), 2), 1);
    const double id = Battle_GetEnemy(2);
    auto* e = bw::as<battle_enemy>(bw::rt().find(int(id)));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->x, 480);
    EXPECT_EQ(e->y, 240);
    EXPECT_EQ(e->depth, -200);
    EXPECT_EQ(e->_enemy_slot, 2);
    EXPECT_EQ(Battle_GetEnemyCenterPosX(2), 480);
    // The centre lies 80 above the enemy's y of 240.
    EXPECT_EQ(Battle_GetEnemyCenterPosY(2), 160);
    EXPECT_EQ(Battle_GetEnemyName(2), "* E2");
    ASSERT_EQ(bwtest::hook_log().size(), 1u);
    EXPECT_EQ(bwtest::hook_log()[0], std::make_pair(2, BATTLE_ENEMY_EVENT_INIT));
    EXPECT_EQ(Battle_GetEnemyNumber(), 2);
}

TEST_F(EnemySlots, RejectedArgumentsChangeNothing) {
    enter(enemy_type(), -1, -1);
    const double before = Battle_GetEnemy(0);
    // Counting instances catches an enemy that was created and then left behind when its slot was
    // refused.
    const int instances = bw::rt().count_all();
    EXPECT_EQ(Battle_SetEnemy(bw::type_id<not_an_enemy>(), 1), 0);
    EXPECT_EQ(Battle_SetEnemy(enemy_type(), 3), 0);
    EXPECT_EQ(Battle_SetEnemy(enemy_type(), -1), 0);
    EXPECT_EQ(Battle_SetEnemy(123456789, 1), 0);  // no such instance
    EXPECT_EQ(Battle_GetEnemy(0), before);
    EXPECT_EQ(bw::rt().count_all(), instances);
    // Setters refuse unoccupied slots; getters answer the empty values.
    EXPECT_EQ(Battle_SetEnemyName(1, "x"), 0);
    // Slot 0 is occupied, so it is the values that are refused here: an action count of 7 and an
    // action index of 6.
    EXPECT_EQ(Battle_SetEnemyActionNumber(0, 7), 0);
    EXPECT_EQ(Battle_SetEnemyActionName(0, 6, "x"), 0);
    EXPECT_EQ(Battle_GetEnemy(1), bw::kNoone);
    EXPECT_EQ(Battle_GetEnemyActionName(1, 0), "");
    EXPECT_EQ(Battle_IsEnemyValid(bw::type_id<not_an_enemy>()), 0);
    EXPECT_EQ(Battle_IsEnemyValid(before), 1);
    // Slot validity is only a range check: slot 2 is empty and still valid.
    EXPECT_EQ(Battle_IsEnemySlotValid(2), 1);
    EXPECT_EQ(Battle_IsEnemySlotValid(3), 0);
}

TEST_F(EnemySlots, MovingAnInstanceEmptiesItsOldSlot) {
    enter(enemy_type(), -1, -1);
    const double id = Battle_GetEnemy(0);
    // These give the old slot values other than the defaults, so the checks after the move show
    // that they were really reset.
    Battle_SetEnemyDEF(0, 9);
    Battle_SetEnemySpareable(0, 1);
    Battle_SetEnemyActionNumber(0, 2);
    ASSERT_EQ(Battle_SetEnemy(id, 2), 1);
    EXPECT_EQ(Battle_GetEnemy(0), bw::kNoone);
    EXPECT_EQ(Battle_GetEnemy(2), id);
    EXPECT_EQ(b->_enemy_name[0], "");
    EXPECT_EQ(b->_enemy_def[0], 0);
    EXPECT_EQ(b->_enemy_spareable[0], 0);
    EXPECT_EQ(b->_enemy_action_number[0], 0);
    EXPECT_EQ(bw::as<battle_enemy>(bw::rt().find(int(id)))->_enemy_slot, 2);
    // A moved instance keeps its place; its centre stays (0, 0) until its init sets one.
    EXPECT_EQ(Battle_GetEnemyCenterPosX(2), 0);
    // The name carries the new slot number, so init ran again after the move, with _enemy_slot
    // already updated.
    EXPECT_EQ(Battle_GetEnemyName(2), "* E2");
}

TEST_F(EnemySlots, RemovedOrDestroyedEnemiesLeaveGapsInTheMenuOrder) {
    enter(enemy_type(), enemy_type(), enemy_type());
    const double middle = Battle_GetEnemy(1);
    ASSERT_EQ(Battle_RemoveEnemy(1), 1);
    EXPECT_EQ(bw::as<battle_enemy>(bw::rt().find(int(middle)))->_enemy_slot, -1);  // left in the room
    EXPECT_EQ(Battle_GetEnemyNumber(), 2);
    // Menu choices count only occupied slots. With slots 0 and 2 filled, choice 1 is slot 2,
    // choice 2 does not exist, and the empty slot 1 has no choice.
    EXPECT_EQ(Battle_ConvertMenuChoiceEnemyToEnemySlot(1), 2);
    EXPECT_EQ(Battle_ConvertMenuChoiceEnemyToEnemySlot(2), -1);
    EXPECT_EQ(Battle_ConvertEnemySlotToMenuChoiceEnemy(1), -1);
    EXPECT_EQ(Battle_ConvertEnemySlotToMenuChoiceEnemy(2), 1);
    // Destroying the instance directly must free its slot as well, without a call to
    // Battle_RemoveEnemy. Slot 2 then moves up to choice 0.
    bw::instance_destroy(bw::rt().find(int(Battle_GetEnemy(0))));
    EXPECT_EQ(Battle_GetEnemyName(0), "");
    EXPECT_EQ(Battle_ConvertMenuChoiceEnemyToEnemySlot(0), 2);
    EXPECT_EQ(Battle_RemoveEnemy(5), 0);
}

TEST_F(EnemySlots, EventsRunInSlotOrderOrOnOneSlot) {
    enter(enemy_type(), -1, enemy_type());
    // Without a slot argument the hook runs on every occupied slot, lowest first. With one, the
    // return value tells whether the slot number is in range, not whether an enemy was there.
    EXPECT_EQ(Battle_CallEnemyEvent(BATTLE_ENEMY_EVENT_TURN_END), 1);
    EXPECT_EQ(Battle_CallEnemyEvent(BATTLE_ENEMY_EVENT_DIALOG_END, 2), 1);
    EXPECT_EQ(Battle_CallEnemyEvent(BATTLE_ENEMY_EVENT_DIALOG_END, 1), 1);  // empty: nothing runs
    EXPECT_EQ(Battle_CallEnemyEvent(BATTLE_ENEMY_EVENT_DIALOG_END, 3), 0);
    const std::vector<std::pair<int, int>> want = {
        {0, BATTLE_ENEMY_EVENT_TURN_END}, {2, BATTLE_ENEMY_EVENT_TURN_END}, {2, BATTLE_ENEMY_EVENT_DIALOG_END}};
    EXPECT_EQ(bwtest::hook_log(), want);
}

// ---- speech bubbles ----

class Bubbles : public bwtest::BattleTest {
protected:
    Bubbles() : BattleTest("bbubble") {}
    // The fields are set after creation and take effect in the next frame, so a test can still
    // change them before calling frame().
    battle_dialog_enemy* bubble(double tmpl, double fast = 0) {
        auto* d = bw::instance_create<battle_dialog_enemy>(420, 100);
        d->template_ = tmpl;
        d->fast = fast;
        d->text = "Hello.";
        return d;
    }
};

TEST_F(Bubbles, TemplateAndTextArriveOneFrameLater) {
    enter(bw::type_id<slot_test_enemy>(), -1, -1);
    auto* d = bubble(4);
    EXPECT_FALSE(d->visible);
    EXPECT_EQ(d->depth, -700);
    frame();
    EXPECT_TRUE(d->visible);
    EXPECT_EQ(d->show_spike, 0);
    // Only the sums are fixed here; the text position below shows the split, 24 to the left of the
    // bubble's x and 2 above its y.
    EXPECT_EQ(d->left + d->right, 48);
    EXPECT_EQ(d->up + d->down, 4);
    EXPECT_EQ(d->text_offset_y, -6);
    auto* t = bw::as<text_typer>(bw::rt().find(int(d->_inst)));
    ASSERT_NE(t, nullptr);
    // The bubble wraps the text in its own settings. The closing {pause}{end} holds the line until
    // it is confirmed and then ends the typer.
    EXPECT_EQ(t->text, "{shadow false}{color_text `black`}{speed 2}{font 2}{depth -710}Hello.{pause}{end}");
    EXPECT_EQ(t->x, 420 - 24);
    EXPECT_EQ(t->y, 100 - 2 - 6);
    // The bubble may move; its text follows.
    d->x += 10;
    frame();
    EXPECT_EQ(t->x, 430 - 24);
}

TEST_F(Bubbles, TemplateOutsideRangeKeepsFields) {
    enter(bw::type_id<slot_test_enemy>(), -1, -1);
    auto* d = bubble(9);
    // Values set by hand survive because no template overwrites them, and the bubble still
    // appears.
    d->up = 7;
    d->dir = 90;
    frame();
    EXPECT_EQ(d->up, 7);
    EXPECT_EQ(d->dir, 90);
    EXPECT_TRUE(d->visible);
}

TEST_F(Bubbles, FastBubbleClosesOnFirstConfirmMidTyping) {
    enter(bw::type_id<slot_test_enemy>(), -1, -1);
    auto* d = bubble(0, 1);
    // The comma expression runs a frame first, because _inst names the typer only after that. The
    // ids are copied since the pointer must not be used once the bubble is destroyed.
    const int id = d->id, typer = int((frame(), d->_inst));
    ASSERT_NE(bw::rt().find(typer), nullptr);
    // Only one frame of typing has passed, so the key arrives before the text is complete, and
    // bubble and typer must go together.
    frame({{bw::InputKind::KeyDown, 'Z'}});
    EXPECT_EQ(bw::rt().find(id), nullptr);
    EXPECT_EQ(bw::rt().find(typer), nullptr);
}

TEST_F(Bubbles, PlainBubbleClosesWhenItsTyperEnds) {
    enter(bw::type_id<slot_test_enemy>(), -1, -1);
    auto* d = bubble(2);
    const int id = d->id;
    // Shows that the bubble stays open while its typer lives, so the closing below is due to the
    // typer's end.
    frames(3);
    ASSERT_NE(bw::rt().find(id), nullptr);
    bw::instance_destroy(bw::rt().find(int(d->_inst)));  // as the typer does at {end}
    frame();
    EXPECT_EQ(bw::rt().find(id), nullptr);
}

// ---- death particles ----

TEST_F(Bubbles, DeathParticlesDissolveTheSpriteThenClearUp) {
    enter(bw::type_id<slot_test_enemy>(), -1, -1);
    bw::gfx::Sprite s;
    s.name = "spr_test_dissolve";
    s.width = 10;
    s.height = 20;
    // Every pixel is opaque white, so the number of particles depends only on the size and the
    // sampling step.
    s.frames.emplace_back(10, 20, 0xFFFFFFFFu);
    s.compute_bbox_from_alpha();
    const int spr = bw::Assets::get().add_sprite(std::move(s));

    // This one never gets a sprite. Its id is kept because the instance is gone by the time it is
    // checked.
    auto* none = bw::instance_create<battle_death_particle>(0, 0);
    const int none_id = none->id;
    auto* p = bw::instance_create<battle_death_particle>(100, 50);
    p->sprite = spr;
    p->scale_y = 2;
    const int pid = p->id;
    frame();
    EXPECT_EQ(bw::rt().find(none_id), nullptr);  // no sprite: gone after one frame
    ASSERT_NE(bw::rt().find(pid), nullptr);
    // Started at the sprite's top (50) and dissolved its first four lines in the same frame.
    EXPECT_EQ(p->_line, 58);
    EXPECT_EQ(p->particle_count(), 4u * 5u);  // 10 px wide: every other point inside
    // The particle object owns a second instance through _inst, which has to disappear along with
    // it.
    const int mask = int(p->_inst);
    ASSERT_NE(bw::rt().find(mask), nullptr);
    frame();
    EXPECT_EQ(p->_line, 66);
    // The 20 sprite lines are used up after five frames and the rest is time for the particles to
    // finish. The limit of 200 makes a dissolve that never ends fail instead of hanging.
    for (int i = 0; i < 200 && bw::rt().find(pid); ++i) frame();
    EXPECT_EQ(bw::rt().find(pid), nullptr);
    EXPECT_EQ(bw::rt().find(mask), nullptr);
    // The asset store is shared by the whole process, so the sprite is taken out again once
    // nothing uses it.
    bw::Assets::get().delete_sprite(spr);
}

}  // namespace
