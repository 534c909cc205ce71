// Masks under scale and rotation, precise masks, and the queries against a type.
#include <gtest/gtest.h>

#include "runtime/api.h"
#include "runtime/assets.h"

namespace {
// Two separate types let a col_other ask about col_thing, so the asking instance can't turn up as
// its own hit.
class col_thing : public bw::Instance {};
class col_other : public bw::Instance {};

// A 10x10 box with its origin at the centre; optionally precise with a hollow middle.
int make_box_sprite(const char* name, bool precise) {
    bw::gfx::Sprite s;
    s.name = name;
    s.width = s.height = 10;
    s.xorigin = s.yorigin = 5;
    bw::gfx::Image f(10, 10, 0xFFFFFFFFu);
    if (precise)
        for (int y = 3; y < 7; ++y)
            for (int x = 3; x < 7; ++x) f.at(x, y) = 0;
    s.frames.push_back(f);
    // The box is computed from the frame's alpha, so the frame must be pushed first. The ring's
    // rim is opaque, so its box is still the full 10 x 10, and a point in the hole can be ruled
    // out just by the precise mask.
    s.compute_bbox_from_alpha();
    s.precise = precise;
    if (precise) s.build_masks();
    return bw::Assets::get().add_sprite(std::move(s));
}
}  // namespace

BW_REGISTER(col_thing, bw::Instance) {}
BW_REGISTER(col_other, bw::Instance) {}

class CollisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        bw::reset_runtime();
        box = make_box_sprite("col_box", false);
        ring = make_box_sprite("col_ring", true);
    }
    void TearDown() override { bw::reset_runtime(); }
    col_thing* thing(double x, double y, int spr, double xs = 1, double ys = 1, double angle = 0) {
        auto* t = bw::instance_create<col_thing>(x, y);
        t->sprite_index = spr;
        t->image_xscale = xs;
        t->image_yscale = ys;
        t->image_angle = angle;
        return t;
    }
    int box = -1, ring = -1;
};

TEST_F(CollisionTest, PointAgainstScaledRotatedAndPreciseMasks) {
    struct Case { double xs, ys, angle; bool precise; double px, py; bool hit; const char* why; };
    // At (100, 100) the plain box spans 95 to 105, and an x scale of 2 widens that to 90 to 110.
    // Turned by 45 degrees its corner reaches 5 * 1.414 = 7.07 along the axis, so 106.5 hits,
    // while (104.5, 104.5) lies 6.36 out along a direction where the side is 5 away. Cleared
    // pixels 3 to 6 make a hole from 98 to 102, or 94 to 106 at scale 3, where x = 88 maps back to
    // solid pixel 1.
    const Case cases[] = {
        {1, 1, 0, false, 104.9, 100, true, "inside the right edge"},
        {1, 1, 0, false, 105.1, 100, false, "just past the right edge"},
        {2, 1, 0, false, 109, 100, true, "x scale widens the box"},
        {-2, 1, 0, false, 91, 100, true, "negative scale mirrors about the origin"},
        {1, 1, 45, false, 106.5, 100, true, "rotated corner reaches along the diagonal"},
        {1, 1, 45, false, 104.5, 104.5, false, "rotated box no longer covers its old corner"},
        {1, 1, 0, true, 100, 100, false, "hollow middle of a precise mask"},
        {1, 1, 0, true, 96, 96, true, "solid rim of a precise mask"},
        {3, 3, 0, true, 100, 100, false, "scaled hole stays a hole"},
        {3, 3, 0, true, 88, 100, true, "scaled rim"},
    };
    for (const Case& c : cases) {
        // SetUp runs once per test, not per case. Without this reset the instance of an earlier
        // case would still stand at (100, 100) and could answer for the current one.
        bw::reset_runtime();
        box = make_box_sprite("col_box", false);
        ring = make_box_sprite("col_ring", true);
        col_thing* t = thing(100, 100, c.precise ? ring : box, c.xs, c.ys, c.angle);
        int got = bw::collision_point(c.px, c.py, bw::type_id<col_thing>());
        EXPECT_EQ(got != bw::kNoone, c.hit) << c.why;
        if (c.hit) {
            EXPECT_EQ(got, t->id) << c.why;
        }
    }
}

TEST_F(CollisionTest, RectangleLineAndInstanceQueries) {
    col_thing* a = thing(100, 100, box);
    thing(200, 100, ring, 1, 1, 30);
    // The rectangle overlaps the box by one unit, 95 to 96. The next one starts at 106, one past
    // the right edge.
    EXPECT_EQ(bw::collision_rectangle(90, 90, 96, 96, bw::type_id<col_thing>()), a->id);
    EXPECT_EQ(bw::collision_rectangle(106, 90, 110, 110, bw::type_id<col_thing>()), bw::kNoone);
    // A rectangle wholly inside the ring's hole misses it.
    EXPECT_EQ(bw::collision_rectangle(199, 99, 201, 101, bw::type_id<col_thing>()), bw::kNoone);
    EXPECT_EQ(bw::collision_line(0, 100, 300, 100, bw::type_id<col_thing>()), a->id);
    EXPECT_EQ(bw::collision_line(0, 50, 300, 50, bw::type_id<col_thing>()), bw::kNoone);
    // A line through the ring's centre still crosses its rim.
    EXPECT_NE(bw::collision_line(200, 0, 200, 300, bw::type_id<col_thing>(), a), bw::kNoone);

    auto* o = bw::instance_create<col_other>(112, 100);
    o->sprite_index = box;
    EXPECT_FALSE(bw::place_meeting(*o, 112, 100, bw::type_id<col_thing>()));
    // At x = 108 the asker spans 103 to 113 and overlaps a, which ends at 105. At 112 it starts at
    // 107 and misses.
    EXPECT_TRUE(bw::place_meeting(*o, 108, 100, bw::type_id<col_thing>()));
    o->image_angle = 45;  // the rotated corner now reaches a
    // Unrotated, the left edge would be at 106 and miss. Rotated, the corner reaches 111 - 7.07 =
    // 103.93.
    EXPECT_TRUE(bw::place_meeting(*o, 111, 100, bw::type_id<col_thing>()));
    EXPECT_EQ(o->x, 112);  // the query puts it back
    // Without a sprite nothing collides.
    auto* bare = bw::instance_create<col_other>(100, 100);
    EXPECT_FALSE(bw::place_meeting(*bare, 100, 100, bw::type_id<col_thing>()));
}
