// Triggers fire enter and leave once; warps fade, hand over landmark and facing, change room.
#include <gtest/gtest.h>

#include "core/flag.h"
#include "support/overworld_fixture.h"
#include "overworld/trigger.h"
#include "presentation/screen_services.h"
#include "runtime/console_window.h"

namespace {

// Counts the trigger's events: hook 0 is the enter, and another hook counts as a leave. The base
// handler runs first, so the trigger behaves as usual.
class counting_trigger : public trigger {
public:
    int enters = 0, leaves = 0;
    void on_user(int hook) override {
        trigger::on_user(hook);
        (hook == 0 ? enters : leaves) += 1;
    }
};
BW_REGISTER(counting_trigger, trigger) {}

using TriggerTest = bwtest::OverworldTest;

TEST_F(TriggerTest, EnterAndLeaveFireOnceForTheMatchingCharacterOnly) {
    counting_trigger* t = bw::instance_create<counting_trigger>(100, 100);
    t->user_char = 0;
    auto* other = static_cast<character*>(bw::rt().create(bw::TypeRegistry::get().find("char")->id, 110, 110));
    other->sprite_index = 31;
    other->res_idle_sprite.fill(31);
    // The trigger waits for character 0, so this one may stand on it without setting it off.
    other->char_id = 4;
    frames(3);
    EXPECT_EQ(t->enters, 0);

    char_player* p = spawn_player(110, 110);
    frames(3);  // standing on it
    EXPECT_EQ(t->enters, 1);
    p->x = 200;
    frames(2);
    EXPECT_EQ(t->leaves, 1);
    // A second visit must add nothing: each event fires once in the trigger's life, not once per
    // crossing.
    p->x = 110;
    frames(2);
    p->x = 200;
    frames(2);
    EXPECT_EQ(t->enters, 1);
    EXPECT_EQ(t->leaves, 1);
}

TEST_F(TriggerTest, WarpToAMissingRoomOnlyReports) {
    bwtest::LineSink sink;
    bw::attach_console_window(&sink);
    trigger_warp* w = bw::instance_create<trigger_warp>(100, 100);
    w->target_room = 42;
    char_player* p = spawn_player(110, 110);
    // The player stands on the warp all this time, yet the report must come once and not on each
    // frame.
    frames(30);
    // The sink is a local, and the ASSERT below may return early, so it is detached before any
    // check.
    bw::attach_console_window(nullptr);
    ASSERT_EQ(std::count(sink.lines.begin(), sink.lines.end(), "Attempt to warp to non-existing room 42!"), 1);
    EXPECT_EQ(p->_moveable_warp, 1);
    EXPECT_EQ(w->_triggered, 1);
    EXPECT_EQ(bw::instance_first<fader>()->alpha, 0);
}

TEST_F(TriggerTest, WarpIntoTheOverworldRoomArrivesAtItsLandmark) {
    bw::rt().room_goto(bw::rt().room_find("room_area_0"));
    frame();
    char_player* p = Char_GetPlayer();
    ASSERT_NE(p, nullptr);
    // The warp restarts the same room and makes a new player. The id is what tells the two apart,
    // as p must not be used after that.
    const int first_id = p->id;
    // Walk into the doorway at the far end of the street.
    p->x = 594;
    p->y = 138;
    p->dir = 90;
    frame();
    // Movement is locked at the first touch and given back only on arrival.
    EXPECT_EQ(p->_moveable_warp, 0);
    frames(20);
    EXPECT_NEAR(bw::instance_first<fader>()->alpha, 1, 1e-6);
    EXPECT_EQ(Char_GetPlayer()->id, first_id);
    frame();  // the room restarts at the end of this frame
    char_player* q = Char_GetPlayer();
    ASSERT_TRUE(q && q->id != first_id);
    // The position comes from the landmark, while the facing of 90 is carried over from the old
    // player.
    EXPECT_EQ(q->x, 60);
    EXPECT_EQ(q->y, 195);
    EXPECT_EQ(q->dir, 90);
    EXPECT_EQ(q->_moveable_warp, 1);
    frames(20);
    EXPECT_NEAR(bw::instance_first<fader>()->alpha, 0, 1e-6);
}

}  // namespace
