// Bullets: the hit protocol, the three bone colours, the placing helpers and the bone walls.
#include <gtest/gtest.h>

#include "support/battle_fixture.h"

#include <functional>

#include "battle/battle_board.h"
#include "battle/battle_bullet.h"
#include "boss/effects.h"
#include "core/game_settings.h"


namespace {

// Runs `make` once, in its step: after the soul has stepped and with no bullet at the frame's start.
class bullet_maker : public bw::Instance {
public:
    static std::function<void()>& make() {
        static std::function<void()> f;
        return f;
    }
    void on_step() override {
        if (make()) make()();
        make() = nullptr;
    }
};
const bool maker_registered = bw::register_type<bullet_maker, bw::Instance>("test_bullet_maker", nullptr);

class BulletTest : public bwtest::ArenaTest {
protected:
    BulletTest() : ArenaTest("bullet") {}
    void SetUp() override {
        bwtest::load_sprites({"spr_bone"});
        ArenaTest::SetUp();
    }
};

TEST_F(BulletTest, BoneColoursDecideWhetherAContactHurts) {
    struct Case {
        int mode;
        bool moving;
        bool hurts;
    };
    const Case cases[] = {
        {BATTLE_BONE_MODE_WHITE, false, true},   {BATTLE_BONE_MODE_WHITE, true, true},
        {BATTLE_BONE_MODE_BLUE, false, false},   {BATTLE_BONE_MODE_BLUE, true, true},
        {BATTLE_BONE_MODE_ORANGE, false, true},  {BATTLE_BONE_MODE_ORANGE, true, false},
    };
    enter_turn();
    for (const Case& c : cases) {
        _inv = 0;
        place_soul(320, 320);
        // Through the soul, long enough that a two-pixel step keeps it on the bone.
        Battle_MakeBoneH(280, 320, 80, 0, 0, 0, c.mode, 0, 1);
        const double before = hp();
        if (c.moving) frame({{bw::InputKind::KeyDown, bw::vk::right}});
        else frame();
        EXPECT_EQ(hp() < before, c.hurts) << "mode " << c.mode << (c.moving ? " moving" : " still");
        bw::instance_destroy_all(bw::type_id<battle_bullet>());
        if (c.moving) frame({{bw::InputKind::KeyUp, bw::vk::right}});
    }
}

// The soul's movement is measured from where it stood when the frame began, also for a bone made
// in the middle of a frame that began without any bullet (framework bones and the boss's own).
TEST_F(BulletTest, ABoneMadeMidFrameSeesWhetherTheSoulMoved) {
    struct Case {
        bool boss;
        int colour;
        bool moving;
        bool hurts;
    };
    const Case cases[] = {
        {false, BATTLE_BONE_MODE_BLUE, true, true},    {false, BATTLE_BONE_MODE_BLUE, false, false},
        {false, BATTLE_BONE_MODE_ORANGE, true, false}, {false, BATTLE_BONE_MODE_ORANGE, false, true},
        {true, VESK_BONE_BLUE, true, true},            {true, VESK_BONE_BLUE, false, false},
        {true, VESK_BONE_ORANGE, true, false},         {true, VESK_BONE_ORANGE, false, true},
    };
    enter_turn();
    bw::instance_create<bullet_maker>(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.boss ? "boss" : "framework") << " colour " << c.colour
                                        << (c.moving ? " moving" : " still"));
        _inv = 0;
        place_soul(320, 320);
        bullet_maker::make() = [&c] {
            if (!c.boss) {
                Battle_MakeBoneH(260, 320, 120, 0, 0, 0, c.colour, 0, 1);
                return;
            }
            auto* b = bw::instance_create<vesk_bone>(320, 320, -500);
            b->mode2 = c.colour;
            b->image_yscale = 4;
        };
        ASSERT_EQ(bw::instance_number<battle_bullet>(), 0);
        const double before = hp();
        // The boss bone tests contact in the step after it is made, the framework bone in its first draw.
        for (int f = 0; f < 2; ++f) {
            if (c.moving) frame({{bw::InputKind::KeyDown, bw::vk::right}});
            else frame();
        }
        EXPECT_EQ(hp() < before, c.hurts);
        bw::instance_destroy_all(bw::type_id<battle_bullet>());
        if (c.moving) frame({{bw::InputKind::KeyUp, bw::vk::right}});
    }
}

TEST_F(BulletTest, InvincibilityAbsorbsContactsUntilItRunsOut) {
    enter_turn();
    place_soul(320, 320);
    Player_SetInv(5);
    _inv = 0;
    Battle_MakeBoneV(320, 290, 60, 0, 0, 0, BATTLE_BONE_MODE_WHITE, 0, 1);
    const double start = hp();
    frame();
    EXPECT_EQ(hp(), start - 1);  // one hit, then INV frames of grace
    EXPECT_GT(_inv, 0);
    frames(3);
    EXPECT_EQ(hp(), start - 1);
    frames(4);
    EXPECT_EQ(hp(), start - 2);
}

TEST_F(BulletTest, PlacingHelpersMeasureFromTheBoard) {
    battle_board* b = Battle_Board();
    ASSERT_NE(b, nullptr);
    b->x = 300;
    b->y = 320;
    b->up = b->down = 65;
    b->left = b->right = 100;
    auto last = [] {
        battle_bone* last_bone = nullptr;
        bw::rt().each(bw::type_id<battle_bullet>(), [&](bw::Instance* p) {
            if (auto* bone = dynamic_cast<battle_bone*>(p)) last_bone = bone;
        });
        return last_bone;
    };
    Battle_MakeBoneBottom(240, 60, 0, 4, 0, 0, 1);
    battle_bone* bottom = last();
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->y + 14 + bottom->size, 320 + 65);  // the bottom cap rests on the inner floor
    EXPECT_EQ(bottom->hspeed(), 4);
    EXPECT_EQ(bottom->depth, -502);

    Battle_MakeBoneTop(250, 30, 0, 0, 0, 0, 1);
    EXPECT_EQ(last()->y, 320 - 65);
    Battle_MakeBoneLeft(300, 40, 0, 0, 0, 0, 1);
    EXPECT_EQ(last()->x, 200);
    Battle_MakeBoneRight(300, 40, 0, 0, 0, 0, 1);
    EXPECT_EQ(last()->x + last()->size + 10, 400);

    // Two bones with an opening of 2 * gap between their ends, cones facing the gap.
    const double y = 330, gap = 20;
    Battle_MakeBoneTwo(250, y, 3, 1, gap, 1);
    std::vector<battle_bone*> two;
    bw::rt().each(bw::type_id<battle_bone_v>(), [&](bw::Instance* p) { two.push_back(static_cast<battle_bone*>(p)); });
    ASSERT_GE(two.size(), 2u);
    battle_bone* top = two[two.size() - 2];
    battle_bone* bot = two[two.size() - 1];
    EXPECT_EQ(top->y + 14 + top->size, y - gap - 2);
    EXPECT_EQ(bot->y, y + gap - 2);
    EXPECT_EQ(top->cone, 2);
    EXPECT_EQ(bot->cone, 1);
    EXPECT_EQ(top->hspeed(), 3);

    Battle_MakeBoneTwoH(280, 300, 2, 1, 15, 1);
    std::vector<battle_bone*> row;
    bw::rt().each(bw::type_id<battle_bone_h>(), [&](bw::Instance* p) { row.push_back(static_cast<battle_bone*>(p)); });
    battle_bone* l = row[row.size() - 2];
    battle_bone* r = row[row.size() - 1];
    EXPECT_EQ(l->x, 200);
    EXPECT_EQ(l->size, 280 - 200 - 15 + 2);
    EXPECT_EQ(r->size, 400 - 15 - 280 + 2);
    EXPECT_EQ(l->cone, 2);
    EXPECT_EQ(r->cone, 1);
    EXPECT_NEAR(l->vspeed(), 2, 1e-9);  // direction -90 moves down
}

TEST_F(BulletTest, BonesLeaveTheRoomOrTheTurn) {
    Battle_MakeBoneBottom(600, 60, 0, 4, 0, 0, 1);
    Battle_MakeBoneBottom(600, 60, 0, 4, 0, 0, 0);  // destroy 0: stays outside
    frames(15);
    EXPECT_EQ(bw::instance_number<battle_bone_v>(), 1);

    bw::instance_create<battle_bonewall_down>(0, 0);
    enter_turn();
    Battle_EndTurn();
    EXPECT_EQ(bw::instance_number<battle_bone_v>(), 0);
    EXPECT_EQ(bw::instance_number<battle_bonewall_down>(), 1);  // walls outlive turns
}

// A bone goes when its body has left the room, not its origin: the origin is one end.
TEST_F(BulletTest, ABoneStaysWhileAnyOfItsBodyIsInTheRoom) {
    struct Case {
        bool horizontal;
        double x, y, direction;
        int origin_out, body_out;  // frames at 4 px until each has left
    };
    const Case cases[] = {
        {true, 10, 320, 180, 3, 56},  // 200 long, moving left: its right end leaves last
        {false, 320, 10, 90, 3, 57},  // 200 long, moving up: its bottom end leaves last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.horizontal ? "horizontal" : "vertical");
        if (c.horizontal) Battle_MakeBoneH(c.x, c.y, 200, c.direction, 4, 0, 0, 0, 1);
        else Battle_MakeBoneV(c.x, c.y, 200, c.direction, 4, 0, 0, 0, 1);
        frames(c.origin_out + 1);
        EXPECT_EQ(bw::instance_number<battle_bullet>(), 1) << "gone with its body still on screen";
        frames(c.body_out - c.origin_out - 2);
        EXPECT_EQ(bw::instance_number<battle_bullet>(), 1) << "gone too early";
        frames(2);
        EXPECT_EQ(bw::instance_number<battle_bullet>(), 0) << "outlived its body";
    }
}

TEST_F(BulletTest, ValidityFollowsTheFamily) {
    bw::Instance* bone = bw::instance_create<battle_bone_h>(0, 0);
    struct Case {
        double arg;
        int want;
    };
    const Case cases[] = {
        {double(bw::type_id<battle_bullet>()), 1},
        {double(bw::type_id<battle_bonewall_left>()), 1},
        {double(bone->id), 1},
        {double(bw::type_id<battle_soul_red>()), 0},
        {double(Battle_Soul()->id), 0},
        {-1, 0},
        {123456789, 0},  // no such instance
    };
    for (const Case& c : cases) EXPECT_EQ(Battle_IsBulletValid(c.arg), c.want) << c.arg;
    // A soul never runs a non-bullet's hit hook.
    EXPECT_EQ(Battle_CallBulletEventSoulCollision(Battle_Soul(), Battle_Soul()), 0);
}

TEST_F(BulletTest, BoneWallWarnsRisesStandsAndRetreats) {
    battle_bonewall_down* w = bw::instance_create<battle_bonewall_down>(0, 0);
    frame();
    battle_board* b = Battle_Board();
    const double parked = b->y + b->down + 100 + 5;
    ASSERT_EQ(w->y, parked);
    Battle_BoneWallDownAct(30, 50);
    std::vector<double> ys;
    std::vector<double> boxes, locks;
    for (int k = 1; k <= 90; ++k) {
        if (k == 61) Battle_BoneWallDownBack();  // 60 frames after the Act call
        frame();
        ys.push_back(w->y);
        boxes.push_back(w->box);
        locks.push_back(w->lock);
    }
    auto at = [&](int k) { return size_t(k - 1); };
    EXPECT_EQ(boxes[at(29)], 1);
    EXPECT_EQ(ys[at(29)], parked);
    EXPECT_EQ(boxes[at(30)], 0);       // the rise starts at frame 30
    EXPECT_EQ(ys[at(42)], parked - 55);  // standing size + 5 above its parking place
    EXPECT_EQ(ys[at(69)], parked - 55);
    EXPECT_GT(ys[at(75)], parked - 55);  // retreating after 10 frames
    EXPECT_EQ(locks[at(80)], 0);
    EXPECT_EQ(locks[at(81)], 1);
    EXPECT_EQ(ys[at(81)], parked);
    // The risen wall's top edge is the warning box's band.
    const bw::gfx::Sprite* s = bw::Assets::get().sprite(w->sprite_index);
    EXPECT_EQ(parked - 55 - s->yorigin, b->y + b->down - 50);
}

TEST_F(BulletTest, BoneWallHurtsOnlyDuringATurnAndBlinksItsBox) {
    place_soul(320, 350);
    battle_bonewall_down* w = bw::instance_create<battle_bonewall_down>(0, 0);
    w->lock = 0;
    w->y = 385;  // risen over the lower band of the board
    _inv = 0;
    Battle_SetState(BATTLE_STATE_BOARD_RESET);
    const double start = hp();
    frame();
    EXPECT_EQ(hp(), start);
    place_soul(320, 350);
    w->y = 385;
    enter_turn();
    frame();
    EXPECT_EQ(hp(), start - 1);

    const double c0 = w->box_color;
    frames(5);
    EXPECT_NE(w->box_color, c0);
    EXPECT_TRUE(w->box_color == 255 || w->box_color == 65535);
}

}  // namespace

// With bone marks on, blue and orange bones carry black grooves inside the shaft (dots for blue, a
// line for orange) and white ones none; with them off nothing differs, and the hit box never does.
TEST_F(BulletTest, BoneMarksDrawInsideTheShaftOnlyWhenOn) {
    enter_turn();
    place_soul(320, 380);  // out of the way
    auto black_in_shaft = [&](int mode, bool on) {
        Settings().bone_marks = on;
        Battle_MakeBoneV(300, 270, 60, 0, 0, 0, mode, 0, 1);
        frame();
        const bw::gfx::Image& img = bw::rt().game_image();
        int black = 0;
        for (int y = 282; y <= 328; ++y)
            for (int x = 297; x <= 302; ++x) black += (img.at(x, y) & 0xFFFFFFu) == 0;
        bw::instance_destroy_all(bw::type_id<battle_bullet>());
        Settings().bone_marks = false;
        return black;
    };
    EXPECT_EQ(black_in_shaft(BATTLE_BONE_MODE_BLUE, false), 0);
    EXPECT_EQ(black_in_shaft(BATTLE_BONE_MODE_ORANGE, false), 0);
    EXPECT_EQ(black_in_shaft(BATTLE_BONE_MODE_WHITE, true), 0);
    const int dots = black_in_shaft(BATTLE_BONE_MODE_BLUE, true);
    const int line = black_in_shaft(BATTLE_BONE_MODE_ORANGE, true);
    EXPECT_GT(dots, 0);
    EXPECT_GT(line, 2 * dots);  // a solid groove against a dotted one
    EXPECT_LT(line, 47 * 6 / 2);  // the groove is inside the shaft, which stays coloured around it
}
