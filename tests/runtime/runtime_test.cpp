// The frame, instances, rooms and by-name access of the runtime.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/api.h"
#include "runtime/assets.h"
#include "runtime/named.h"
#include "runtime/random.h"
#include "runtime/scripts.h"

namespace {

// Shared by every probe. Creating a probe logs too, so tests clear this after their set-up and
// just before the step they want to observe.
std::vector<std::string> g_log;

// Turns each event into one log line, so a test can compare the order of handlers as a list of
// strings. The step and end-step lines include x, which makes movement between the two visible.
// The create line has no tag, because probes made in code get theirs only after creation.
class rt_probe : public bw::Instance {
public:
    double counter = 0;
    std::string tag;
    void on_create() override { g_log.push_back("create"); }
    void on_begin_step() override { g_log.push_back("begin"); }
    void on_alarm(int k) override { g_log.push_back("alarm" + std::to_string(k)); }
    void on_step() override { g_log.push_back("step x=" + bw::format_number(x)); }
    void on_end_step() override { g_log.push_back("end x=" + bw::format_number(x)); }
    void on_draw() override { g_log.push_back("draw " + tag); }
    void on_draw_gui() override { g_log.push_back("gui " + tag); }
    void on_destroy() override { g_log.push_back("destroy " + tag); }
    void on_cleanup() override { g_log.push_back("cleanup " + tag); }
    void on_room_start() override { g_log.push_back("room_start " + tag); }
    void on_room_end() override { g_log.push_back("room_end " + tag); }
    void on_game_start() override { g_log.push_back("game_start " + tag); }
    void on_game_end() override { g_log.push_back("game_end " + tag); }
};
// These two add nothing of their own: they give the family tests a three-level chain, and they
// inherit the logging handlers.
class rt_probe_child : public rt_probe {};
class rt_probe_grandchild : public rt_probe_child {};
class rt_other : public bw::Instance {};

// Destroys every other probe and spawns one during its step.
class rt_spawner : public bw::Instance {
public:
    void on_step() override {
        bw::rt().each(bw::type_id<rt_probe>(), [](bw::Instance* i) {
            g_log.push_back("visit " + static_cast<rt_probe*>(i)->tag);
            // Index 1 is the second living probe, counting from 0 in creation order. With a and b
            // alive that is b, which the walk has not reached yet.
            if (static_cast<rt_probe*>(i)->tag == "a") bw::rt().destroy(bw::rt().nth(bw::type_id<rt_probe>(), 1));
        });
        auto* n = bw::instance_create<rt_probe>(0, 0);
        n->tag = "new";
    }
};

// A room-start recorder placed in the first room.
class rt_keeper : public bw::Instance {
public:
    // Set at creation, so the instance already counts as persistent at the first room change.
    void on_create() override { persistent = true; }
};

}  // namespace

// The second argument names the parent type, which family counts depend on. Fields added in the
// body can be reached by name, and room r_second relies on that when its set-up function sets
// "tag".
BW_REGISTER(rt_probe, bw::Instance) { f.add("counter", &rt_probe::counter).add("tag", &rt_probe::tag); }
BW_REGISTER(rt_probe_child, rt_probe) {}
BW_REGISTER(rt_probe_grandchild, rt_probe_child) {}
BW_REGISTER(rt_other, bw::Instance) {}
BW_REGISTER(rt_spawner, bw::Instance) {}
BW_REGISTER(rt_keeper, bw::Instance) {}

// The lambda runs during static initialization, so the rooms are registered before any test
// starts. The bool exists only to trigger it.
static const bool rooms = [] {
    bw::register_room(0, {.name = "r_first", .placed = {{"rt_keeper", 0, 0, {}}}});
    bw::register_room(1, {.name = "r_second", .placed = {{"rt_probe", 5, 6, [](bw::Instance& i) { i.set_field("tag", "placed"); }}}});
    // "rt_prob" matches no registered type on purpose, and the test of unknown placements expects
    // to find it. The valid rt_other beside it must not be reported.
    bw::register_room(2, {.name = "r_misspelt", .placed = {{"rt_prob", 1, 1, {}}, {"rt_other", 2, 2, {}}}});
    return true;
}();

class RuntimeTest : public ::testing::Test {
protected:
    // Starting enters room 0, which places an rt_keeper, so every test begins with that instance
    // present. The log is cleared last to drop anything written during start-up.
    void SetUp() override {
        bw::reset_runtime();
        bw::rt().start();
        g_log.clear();
    }
    void TearDown() override { bw::reset_runtime(); }
    // The tag is assigned after instance_create returns, so on_create runs before it is set.
    rt_probe* probe(const char* tag, double x = 0, double depth = 0) {
        auto* p = bw::instance_create<rt_probe>(x, 0, depth);
        p->tag = tag;
        return p;
    }
};

TEST_F(RuntimeTest, FrameRunsHandlersInOrderWithMotionBetweenStepAndEndStep) {
    rt_probe* p = probe("p");
    p->set_hspeed(3);
    // A timer at 1 reaches zero within the next frame, so it fires between begin step and step and
    // then rests at -1.
    p->alarm[2] = 1;
    g_log.clear();
    bw::rt().run_frame({});
    // Moving by hspeed 3 happens after the step handler and before end step, hence x=0 in one line
    // and x=3 in the other. xprevious keeps the position from before the move.
    std::vector<std::string> want = {"begin", "alarm2", "step x=0", "end x=3", "draw p", "gui p"};
    EXPECT_EQ(g_log, want);
    EXPECT_EQ(p->xprevious, 0);
    EXPECT_EQ(p->alarm[2], -1);
}

TEST_F(RuntimeTest, TimersFireOnReachingZeroFromOneAndNeverFromZero) {
    rt_probe* p = probe("p");
    p->alarm[0] = 3;
    p->alarm[1] = 0;
    std::vector<int> fired_at;
    for (int f = 1; f <= 5; ++f) {
        g_log.clear();
        bw::rt().run_frame({});
        // Packs frame and timer into one number, frame * 10 + timer. Timer 0 set to 3 fires on
        // frame 3 and gives 30. Timer 1, started at 0, would add a number ending in 1 if it ever
        // fired.
        for (auto& l : g_log)
            if (l.rfind("alarm", 0) == 0) fired_at.push_back(f * 10 + (l.back() - '0'));
    }
    EXPECT_EQ(fired_at, std::vector<int>({30}));
}

TEST_F(RuntimeTest, DrawsHigherDepthFirstAndTiesInCreationOrder) {
    probe("back", 0, 10);
    probe("front", 0, -10);
    probe("mid1", 0, 0);
    probe("mid2", 0, 0);
    g_log.clear();
    bw::rt().run_frame({});
    std::vector<std::string> draws;
    for (auto& l : g_log)
        if (l.rfind("draw ", 0) == 0) draws.push_back(l.substr(5));
    // Later draws land on top, so the lowest depth, -10, comes last. The two probes at depth 0
    // keep their creation order.
    EXPECT_EQ(draws, std::vector<std::string>({"back", "mid1", "mid2", "front"}));
}

TEST_F(RuntimeTest, CreationAndDestructionInsideHandlersAreSafe) {
    probe("a");
    probe("b");
    bw::instance_create<rt_spawner>(0, 0);
    g_log.clear();
    bw::rt().run_frame({});
    std::vector<std::string> visits;
    for (auto& l : g_log)
        if (l.rfind("visit", 0) == 0 || l.rfind("destroy", 0) == 0) visits.push_back(l);
    // b is destroyed while the walk is at a and never visited; the new probe is not visited either.
    EXPECT_EQ(visits, std::vector<std::string>({"visit a", "destroy b"}));
    // The survivors are a and the probe the spawner made after its walk.
    EXPECT_EQ(bw::instance_number(bw::type_id<rt_probe>()), 2);
}

TEST_F(RuntimeTest, DestroyedInstanceIsGoneForEveryQueryAtOnce) {
    rt_probe* p = probe("p");
    int id = p->id;
    g_log.clear();
    EXPECT_GE(id, bw::kFirstInstanceId);
    bw::instance_destroy(p);
    EXPECT_FALSE(bw::instance_exists(id));
    EXPECT_EQ(bw::rt().find(id), nullptr);
    EXPECT_EQ(bw::instance_number(bw::type_id<rt_probe>()), 0);
    // Destroy runs before cleanup, and both have run by the time instance_destroy returns, with no
    // frame needed.
    std::vector<std::string> want = {"destroy p", "cleanup p"};
    EXPECT_EQ(g_log, want);
    // Passing p again relies on the destroyed object staying allocated at least until here. The
    // second call must run no handlers, so the log stays at two lines.
    bw::instance_destroy(p);  // twice is harmless
    EXPECT_EQ(g_log.size(), 2u);
}

TEST_F(RuntimeTest, FamiliesCountDescendantsAndIdsGrow) {
    auto* a = bw::instance_create<rt_probe>(0, 0);
    auto* b = bw::instance_create<rt_probe_child>(0, 0);
    auto* c = bw::instance_create<rt_probe_grandchild>(0, 0);
    bw::instance_create<rt_other>(0, 0);
    EXPECT_LT(a->id, b->id);
    EXPECT_LT(b->id, c->id);
    // Counting a type includes its descendants: a, b and c are all probes, b and c are children,
    // and only c is a grandchild. The rt_other instance belongs to none of them.
    EXPECT_EQ(bw::instance_number(bw::type_id<rt_probe>()), 3);
    EXPECT_EQ(bw::instance_number(bw::type_id<rt_probe_child>()), 2);
    EXPECT_EQ(bw::instance_number(bw::type_id<rt_probe_grandchild>()), 1);
    std::vector<bw::Instance*> l = bw::rt().list(bw::type_id<rt_probe>());
    EXPECT_EQ(l, (std::vector<bw::Instance*>{a, b, c}));
    auto& reg = bw::TypeRegistry::get();
    // The possible descendant comes first and the ancestor second. Swapping them gives false, as
    // the next check shows for a parent and its child.
    EXPECT_TRUE(reg.is_family(bw::type_id<rt_probe_grandchild>(), bw::type_id<rt_probe>()));
    EXPECT_FALSE(reg.is_family(bw::type_id<rt_probe>(), bw::type_id<rt_probe_child>()));
    EXPECT_EQ(reg.find("rt_probe_child")->parent, bw::type_id<rt_probe>());
    EXPECT_NE(bw::type_id<rt_probe>(), 0);
    // Type numbers are non-zero and stay below the first instance number, so one number can't mean
    // both a type and an instance.
    EXPECT_LT(bw::type_id<rt_probe>(), bw::kFirstInstanceId);
}

TEST_F(RuntimeTest, RoomChangeHappensAtFrameEndAndKeepsPersistentInstances) {
    ASSERT_EQ(bw::rt().room(), 0);
    probe("temp");
    bw::rt().room_goto(1);
    // room_goto only makes a request. The current room stays the same until the frame that follows
    // has run.
    EXPECT_EQ(bw::rt().room(), 0);
    g_log.clear();
    bw::rt().run_frame({});
    EXPECT_EQ(bw::rt().room(), 1);
    // Instances that go with a room clean up without running destroy.
    auto it = std::find(g_log.begin(), g_log.end(), "destroy temp");
    EXPECT_EQ(it, g_log.end());
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "cleanup temp"), g_log.end());
    EXPECT_EQ(bw::instance_number(bw::type_id<rt_keeper>()), 1);
    rt_probe* placed = bw::instance_first<rt_probe>();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->tag, "placed");  // set-up value applied before create
    EXPECT_EQ(placed->x, 5);
}

TEST_F(RuntimeTest, PersistentRoomComesBackAsItWasOnce) {
    bw::rt().room_goto(1);
    bw::rt().run_frame({});
    rt_probe* placed = bw::instance_first<rt_probe>();
    // A value that no handler sets, so finding 42 later shows that the same state came back.
    placed->counter = 42;
    int id = placed->id;
    bw::rt().set_room_persistent(1, true);
    bw::rt().room_goto(0);
    bw::rt().run_frame({});
    // While its room is away, a stored instance is hidden from counts as well as from the screen.
    EXPECT_EQ(bw::instance_number(bw::type_id<rt_probe>()), 0);
    bw::rt().room_goto(1);
    g_log.clear();
    bw::rt().run_frame({});
    rt_probe* back = bw::instance_first<rt_probe>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->id, id);
    EXPECT_EQ(back->counter, 42);
    // The same id and no create line together show that the room was restored rather than built
    // again.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "create"), 0);
    // The flag is cleared while still in the room, so this time leaving it discards the instances,
    // and the next visit builds a probe with a new id.
    bw::rt().set_room_persistent(1, false);
    bw::rt().room_goto(0);
    bw::rt().run_frame({});
    bw::rt().room_goto(1);
    bw::rt().run_frame({});
    EXPECT_NE(bw::instance_first<rt_probe>()->id, id);  // built afresh
}

TEST_F(RuntimeTest, RestartRunsGameEndThenStartsOverWithGlobalsReset) {
    // Static because the registry keeps the variable's address and writes the default through it
    // on every later reset, including the one in TearDown.
    static double g_restart_probe = 0;
    bw::Globals::get().add("g_restart_probe", &g_restart_probe, 7);
    g_restart_probe = 99;
    // Moving to room 1 first gives the restart a tagged probe to log game_end, and makes the
    // return to room 0 visible.
    bw::rt().room_goto(1);
    bw::rt().run_frame({});
    g_log.clear();
    bw::rt().game_restart();
    bw::rt().run_frame({});
    EXPECT_EQ(bw::rt().room(), 0);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "game_end placed"), g_log.end());
    EXPECT_EQ(g_restart_probe, 7);
    // One keeper, not two: the persistent one from before the restart must not survive beside the
    // one room 0 places again.
    EXPECT_EQ(bw::instance_number(bw::type_id<rt_keeper>()), 1);
}

TEST_F(RuntimeTest, SpeedDirectionAndComponentsStayInStep) {
    rt_probe* p = probe("p");
    // Angles run anticlockwise from the right while y grows downwards, so direction 90 at speed 2
    // means vspeed -2.
    p->motion_set(90, 2);
    EXPECT_NEAR(p->hspeed(), 0, 1e-12);
    EXPECT_NEAR(p->vspeed(), -2, 1e-12);
    p->set_hspeed(-2);
    // Both components are now -2, which gives a speed of sqrt(8), about 2.828, pointing up and to
    // the left at 135 degrees.
    EXPECT_NEAR(p->speed(), 2.8284271247461903, 1e-12);
    EXPECT_NEAR(p->direction(), 135, 1e-9);
    p->set_speed(0);
    EXPECT_NEAR(p->direction(), 135, 1e-9);  // direction survives a stop
    p->gravity = 0.5;
    p->gravity_direction = 270;
    p->y = 0;
    bw::rt().run_frame({});
    bw::rt().run_frame({});
    // Gravity is added before the move: vspeed becomes 0.5 and y 0.5 on the first frame, then
    // vspeed 1 and y 1.5 on the second.
    EXPECT_DOUBLE_EQ(p->y, 1.5);
    p->gravity = 0;
    p->friction = 0.25;
    bw::rt().run_frame({});
    // Friction takes 0.25 off the speed of 1 left by the two gravity frames.
    EXPECT_DOUBLE_EQ(p->vspeed(), 0.75);
}

TEST_F(RuntimeTest, FieldsByNameReachBuiltinsAndOwnTables) {
    rt_probe* p = probe("p");
    bw::value v;
    ASSERT_TRUE(p->set_field("counter", 5));
    EXPECT_EQ(p->counter, 5);
    ASSERT_TRUE(p->set_field("hspeed", 4));
    // Setting hspeed by name has to update the derived speed too, just as set_hspeed does. With no
    // vertical motion, the speed equals 4.
    EXPECT_EQ(p->speed(), 4);
    ASSERT_TRUE(p->get_field("tag", v));
    EXPECT_EQ(v, bw::value("p"));
    EXPECT_FALSE(p->get_field("no_such_field", v));
    EXPECT_FALSE(p->set_field("id", 3));  // read-only
    // Each timer has a field name of its own, with the index joined on: "alarm4" reaches alarm[4].
    ASSERT_TRUE(p->set_field("alarm4", 9));
    EXPECT_EQ(p->alarm[4], 9);
}

static double add3(double a, double b, const std::string& s) { return a + b + double(s.size()); }
BW_SCRIPT(add3);

TEST(Scripts, CalledByNameWithMissingArgumentsReadingZero) {
    bw::value out;
    std::vector<bw::value> args = {2, 3, "abcd"};
    ASSERT_TRUE(bw::ScriptRegistry::get().call("add3", args, out));
    // 2 + 3 plus the four letters of "abcd". With only one argument given, b reads as 0 and the
    // missing string adds no length, so the result is 2.
    EXPECT_EQ(out.num(), 9);
    std::vector<bw::value> few = {2};
    ASSERT_TRUE(bw::ScriptRegistry::get().call("add3", few, out));
    EXPECT_EQ(out.num(), 2);
    EXPECT_FALSE(bw::ScriptRegistry::get().call("nope", few, out));
    const bw::Script* s = bw::ScriptRegistry::get().find("add3");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(bw::ScriptRegistry::get().find(s->id), s);
}

TEST(Globals, ByNameAccessReachesRegisteredAndDynamicGlobals) {
    static double g_by_name = 0;
    bw::Globals::get().add("g_by_name", &g_by_name, 1);
    // Writes through the registered address, so the C++ variable itself changes. A name nobody
    // registered, such as g_dynamic below, is created by setting it.
    bw::Globals::get().set_value("g_by_name", 12);
    EXPECT_EQ(g_by_name, 12);
    bw::Globals::get().set_value("g_dynamic", "text");
    EXPECT_EQ(bw::Globals::get().get_value("g_dynamic"), bw::value("text"));
    EXPECT_EQ(bw::Globals::get().get_value("g_missing", -1), bw::value(-1));
    bw::Globals::get().reset();
    // Reset treats the two kinds differently: a registered global returns to its default, and a
    // dynamic one disappears.
    EXPECT_EQ(g_by_name, 1);
    EXPECT_FALSE(bw::Globals::get().has("g_dynamic"));
}

// A test starts from what the last one left: the reset must empty everything a test can fill,
// while the numbers the program gives its numbered sprites stay known and free.
TEST_F(RuntimeTest, ResetLeavesNothingOfTheLastTestButKeepsSpriteNumbers) {
    // Ties the name to number 77 before any sprite bears it. The sprite added under that name
    // after the reset must still receive 77.
    static const bw::SpriteNumber numbered("spr_reset_numbered", 77);
    bw::gfx::Sprite s;
    s.name = "spr_reset_loaded";
    s.frames.emplace_back(1, 1);
    const int loaded = bw::Assets::get().add_sprite(std::move(s));
    static double g_reset_probe = 0;
    bw::Globals::get().add("g_reset_probe", &g_reset_probe, 3);
    g_reset_probe = 42;
    bw::rng().seed(1234);
    // Draws once so the generator has moved on. After the reset its next number must equal the
    // first one from a newly built generator.
    bw::rng().random(10);
    probe("left");

    bw::reset_runtime();
    EXPECT_EQ(bw::Assets::get().sprite(loaded), nullptr);
    EXPECT_EQ(bw::Assets::get().sprite_id("spr_reset_loaded"), -1);
    EXPECT_EQ(g_reset_probe, 3);
    EXPECT_EQ(bw::instance_number(bw::type_id<rt_probe>()), 0);
    bw::random_generator fresh;
    EXPECT_EQ(bw::rng().random(1e9), fresh.random(1e9));

    bw::gfx::Sprite n;
    n.name = "spr_reset_numbered";
    n.frames.emplace_back(1, 1);
    EXPECT_EQ(bw::Assets::get().add_sprite(std::move(n)), 77);
}

// A placement of a type nobody registered is named for start-up to stop on, not skipped in silence.
TEST_F(RuntimeTest, PlacementsOfUnknownTypesAreNamedWithTheirRoom) {
    EXPECT_EQ(bw::rt().unknown_placements(), std::vector<std::string>{"type rt_prob (placed in r_misspelt)"});
}

// Names the code refers to are checked once, at start-up: each missing one is listed by kind.
namespace {
// Constructing these objects is enough to put their names up for checking, since nothing else here
// uses them. The known ones are there to show that a name with a match is left out of the list.
const bw::TypeName kKnownType("rt_probe"), kMissingType("rt_no_such_type");
const bw::SpriteName kMissingSprite("spr_no_such_sprite");
const bw::ScriptName kKnownScript("Rt_NamedProbe"), kMissingScript("Rt_NoSuchProcedure");
double rt_named_probe() { return 1; }
// Registers the procedure during static initialization. The bool is never read, hence
// maybe_unused.
[[maybe_unused]] const bool named_probe_registered = bw::register_script("Rt_NamedProbe", &rt_named_probe);
}  // namespace

TEST_F(RuntimeTest, EveryNameNothingAnswersToIsListedByKind) {
    // Sorted so the comparison doesn't depend on the order in which names were recorded. The whole
    // list is compared, so an unresolved name added anywhere else in this test program would show
    // up here as well.
    std::vector<std::string> got = bw::unresolved_names();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"procedure Rt_NoSuchProcedure", "sprite spr_no_such_sprite",
                                             "type rt_no_such_type"}));
}
