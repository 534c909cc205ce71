// The tween engine: curve values, records and tween instances, targets and cancelling.
#include <gtest/gtest.h>

#include <vector>

#include "presentation/anim.h"
#include "runtime/api.h"
#include "runtime/scripts.h"

namespace {

// A target with two numeric fields, so that tweens on different fields of one instance can be told
// apart.
class anim_probe : public bw::Instance {
public:
    double val = 0, other = 0;
};
class anim_probe_child : public anim_probe {
public:
    double extra = 0;
};

}  // namespace

// Registration gives the fields the names by which tweens find them. The child lists only its own
// field and still answers to val and other through its parent.
BW_REGISTER(anim_probe, bw::Instance) { f.add("val", &anim_probe::val).add("other", &anim_probe::other); }
BW_REGISTER(anim_probe_child, anim_probe) { f.add("extra", &anim_probe_child::extra); }

namespace {

// A marker that no tween in these tests produces; finding it after a step means that nothing was
// written.
constexpr double kUnwritten = -12345;

class AnimTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts from an empty runtime, with record ids back at the first one; tests that expect
        // -10 rely on this.
        bw::reset_runtime();
        Anim_Init();
    }
    void TearDown() override {
        Anim_Uninit();
        bw::reset_runtime();
    }
    // One frame of both drivers, as the runtime would run them.
    static void step() {
        // There are two kinds of tween. Records made by Anim_Create are advanced all together by
        // Anim_Step, while Anim_New makes kern_anim instances that advance in their own step
        // event.
        Anim_Step();
        bw::with_each<kern_anim>([](kern_anim* a) { a->on_step(); });
    }
    static anim_probe* probe() { return bw::instance_create<anim_probe>(0, 0); }
    static anim_probe_child* child() { return bw::instance_create<anim_probe_child>(0, 0); }
};

// One point on a curve. An argument left at 0 selects the curve's own default.
struct CurveCase {
    int tween, ease;
    double t, want, arg0 = 0, arg1 = 0;
};

}  // namespace

TEST(AnimCurve, ValuesAtEdgesAndMidpoints) {
    const int I = ANIM_EASE_IN, O = ANIM_EASE_OUT, IO = ANIM_EASE_IN_OUT;
    // Values are for a start of 0, a change of 1 and a duration of 1. Quad in-out at 0.75 is 1 -
    // (2 * 0.25)^2 / 2 = 0.875. Back in at 0.5 is 0.25 * (2.70158 * 0.5 - 1.70158) = -0.0876975,
    // and an argument of -3 changes nothing. Bounce in mirrors bounce out, so at 0.5 it is 1 -
    // 0.765625 = 0.234375.
    const CurveCase cases[] = {
        {ANIM_TWEEN_LINEAR, I, 0.25, 0.25}, {ANIM_TWEEN_LINEAR, 7, 0.75, 0.75},  // linear ignores the ease
        {ANIM_TWEEN_SINE, I, 0.5, 0.29289321881345254}, {ANIM_TWEEN_SINE, O, 0.5, 0.7071067811865476},
        {ANIM_TWEEN_SINE, IO, 0.25, 0.14644660940672627}, {ANIM_TWEEN_SINE, O, 1, 1},
        {ANIM_TWEEN_QUAD, I, 0.5, 0.25}, {ANIM_TWEEN_QUAD, O, 0.5, 0.75},
        {ANIM_TWEEN_QUAD, IO, 0.25, 0.125}, {ANIM_TWEEN_QUAD, IO, 0.5, 0.5}, {ANIM_TWEEN_QUAD, IO, 0.75, 0.875},
        {ANIM_TWEEN_CUBIC, I, 0.5, 0.125}, {ANIM_TWEEN_CUBIC, O, 0.5, 0.875},
        {ANIM_TWEEN_CUBIC, IO, 0.25, 0.0625}, {ANIM_TWEEN_CUBIC, IO, 0.75, 0.9375},
        {ANIM_TWEEN_QUART, I, 0.5, 0.0625}, {ANIM_TWEEN_QUART, O, 0.5, 0.9375},
        {ANIM_TWEEN_QUART, IO, 0.25, 0.03125}, {ANIM_TWEEN_QUART, IO, 0.75, 0.96875},
        {ANIM_TWEEN_QUINT, I, 0.5, 0.03125}, {ANIM_TWEEN_QUINT, O, 0.5, 0.96875},
        {ANIM_TWEEN_QUINT, IO, 0.25, 0.015625}, {ANIM_TWEEN_QUINT, IO, 0.75, 0.984375},
        // Expo's end points are exact, not the power terms' near misses.
        {ANIM_TWEEN_EXPO, I, 0, 0}, {ANIM_TWEEN_EXPO, I, 0.5, 0.03125}, {ANIM_TWEEN_EXPO, I, 1, 1},
        {ANIM_TWEEN_EXPO, O, 0, 0}, {ANIM_TWEEN_EXPO, O, 0.5, 0.96875}, {ANIM_TWEEN_EXPO, O, 1, 1},
        {ANIM_TWEEN_EXPO, IO, 0, 0}, {ANIM_TWEEN_EXPO, IO, 0.25, 0.015625},
        {ANIM_TWEEN_EXPO, IO, 0.75, 0.984375}, {ANIM_TWEEN_EXPO, IO, 1, 1},
        {ANIM_TWEEN_CIRC, I, 0.5, 0.1339745962155614}, {ANIM_TWEEN_CIRC, O, 0.5, 0.8660254037844386},
        {ANIM_TWEEN_CIRC, IO, 0.25, 0.0669872981077807}, {ANIM_TWEEN_CIRC, IO, 0.75, 0.9330127018922193},
        // Back: overshoot 1.70158 unless argument 0 is above 0; in-out scales it by 1.525.
        {ANIM_TWEEN_BACK, I, 0.5, -0.0876975}, {ANIM_TWEEN_BACK, I, 0.5, -0.0876975, -3},
        {ANIM_TWEEN_BACK, I, 0.5, -0.125, 2}, {ANIM_TWEEN_BACK, O, 0.5, 1.0876975},
        {ANIM_TWEEN_BACK, IO, 0.25, -0.09968184375}, {ANIM_TWEEN_BACK, IO, 0.75, 1.09968184375},
        {ANIM_TWEEN_BACK, I, 1, 1}, {ANIM_TWEEN_BACK, IO, 1, 1},
        // Elastic: exact ends, period 0.3 (0.45 in-out), amplitude below |c| falls back to c.
        {ANIM_TWEEN_ELASTIC, I, 0, 0}, {ANIM_TWEEN_ELASTIC, I, 1, 1},
        {ANIM_TWEEN_ELASTIC, I, 0.3, -0.0039062499999999918}, {ANIM_TWEEN_ELASTIC, I, 0.7, 0.12499999999999996},
        {ANIM_TWEEN_ELASTIC, O, 0.3, 0.875}, {ANIM_TWEEN_ELASTIC, O, 0.5, 1.015625},
        {ANIM_TWEEN_ELASTIC, O, 0.3, 0.875, 0.5}, {ANIM_TWEEN_ELASTIC, O, 0.3, 0.9738678841830868, 2, 0.5},
        {ANIM_TWEEN_ELASTIC, I, 0.3, 0.0016332572385571004, 2, 0.5},
        {ANIM_TWEEN_ELASTIC, IO, 0, 0}, {ANIM_TWEEN_ELASTIC, IO, 0.5, 0.5}, {ANIM_TWEEN_ELASTIC, IO, 1, 1},
        {ANIM_TWEEN_ELASTIC, IO, 0.3, 0.023938888847468056}, {ANIM_TWEEN_ELASTIC, IO, 0.7, 0.9760611111525319},
        {ANIM_TWEEN_ELASTIC, IO, 0.3, -0.04182066289742863, 2, 0.5},
        // Bounce: a point inside each of the four arcs and on both sides of each break, the joins,
        // and in-out built from two bounce-out halves (a mirrored bounce-in gives 0.1171875 at 0.25).
        {ANIM_TWEEN_BOUNCE, O, 0.2, 0.3025}, {ANIM_TWEEN_BOUNCE, O, 0.5, 0.765625},
        {ANIM_TWEEN_BOUNCE, O, 0.8, 0.94}, {ANIM_TWEEN_BOUNCE, O, 0.95, 0.98453125},
        {ANIM_TWEEN_BOUNCE, O, 0.36, 0.9800999999999999}, {ANIM_TWEEN_BOUNCE, O, 0.72, 0.9804},
        {ANIM_TWEEN_BOUNCE, O, 0.9, 0.9881249999999999}, {ANIM_TWEEN_BOUNCE, O, 0.37, 0.9828062499999999},
        {ANIM_TWEEN_BOUNCE, O, 0.74, 0.9837250000000001}, {ANIM_TWEEN_BOUNCE, O, 0.92, 0.9934},
        {ANIM_TWEEN_BOUNCE, O, 0.36363636363636365, 1}, {ANIM_TWEEN_BOUNCE, O, 0.7272727272727273, 1},
        {ANIM_TWEEN_BOUNCE, O, 0.9090909090909091, 1}, {ANIM_TWEEN_BOUNCE, O, 1, 1},
        {ANIM_TWEEN_BOUNCE, I, 0, 0}, {ANIM_TWEEN_BOUNCE, I, 0.5, 0.234375}, {ANIM_TWEEN_BOUNCE, I, 0.8, 0.6975},
        {ANIM_TWEEN_BOUNCE, IO, 0.25, 0.3828125}, {ANIM_TWEEN_BOUNCE, IO, 0.5, 0.5},
        {ANIM_TWEEN_BOUNCE, IO, 0.75, 0.8828125},
        // Unknown curves and eases read 0.
        {11, I, 0.5, 0}, {-1, O, 0.5, 0}, {ANIM_TWEEN_QUAD, 3, 0.5, 0}, {ANIM_TWEEN_BOUNCE, -1, 1, 0},
    };
    // The tolerance leaves room for rounding only, and the message names the row that failed.
    for (const CurveCase& c : cases)
        EXPECT_NEAR(Anim_GetValue(c.tween, c.ease, c.t, c.arg0, c.arg1), c.want, 1e-12)
            << "tween " << c.tween << " ease " << c.ease << " t " << c.t << " args " << c.arg0 << "," << c.arg1;
}

TEST(AnimCurve, RealStartChangeAndDurationScaleTheUnitCurve) {
    // Every curve but the elastic one is start + change * unit curve.
    for (int tween = 0; tween <= ANIM_TWEEN_BOUNCE; ++tween) {
        // Its two arguments are in real units and must be converted first, so it is checked
        // separately below.
        if (tween == ANIM_TWEEN_ELASTIC) continue;
        // With start 5, change -40 and duration 10, the linear curve at frame 3 is 5 - 40 * 0.3 =
        // -7.
        for (int ease = 0; ease <= 2; ++ease)
            for (double t : {0.0, 3.0, 7.0, 10.0})
                EXPECT_NEAR(anim_curve(tween, ease, t, 5, -40, 10, 0, 0), 5 - 40 * Anim_GetValue(tween, ease, t / 10),
                            1e-9)
                    << tween << "/" << ease << " at " << t;
    }
    // Elastic: the period is in frames, the amplitude in the field's units against |change|.
    EXPECT_NEAR(anim_curve(ANIM_TWEEN_ELASTIC, ANIM_EASE_OUT, 3, 0, 10, 10, 0, 3),
                10 * Anim_GetValue(ANIM_TWEEN_ELASTIC, ANIM_EASE_OUT, 0.3, 0, 0.3), 1e-9);
    // An amplitude smaller than the change cannot reach the end value, so the result is the same
    // as with no amplitude given.
    EXPECT_NEAR(anim_curve(ANIM_TWEEN_ELASTIC, ANIM_EASE_OUT, 3, 0, 10, 10, 2, 0),
                10 * Anim_GetValue(ANIM_TWEEN_ELASTIC, ANIM_EASE_OUT, 0.3, 0, 0), 1e-9);  // 2 < 10: a = c
    // An amplitude of 20 against a change of 10 is 2 on the unit curve.
    EXPECT_NEAR(anim_curve(ANIM_TWEEN_ELASTIC, ANIM_EASE_OUT, 3, 0, 10, 10, 20, 0),
                10 * Anim_GetValue(ANIM_TWEEN_ELASTIC, ANIM_EASE_OUT, 0.3, 2, 0), 1e-9);
}

// Runs both kinds of tween side by side with the same settings and compares what each writes, step
// by step.
TEST_F(AnimTest, RecordsEndOneFrameAfterTweenInstances) {
    struct Case {
        double duration, delay;
        std::vector<double> record, instance;  // value after each step; kUnwritten = nothing written
    };
    const double N = kUnwritten;
    // In the first row two steps of delay write nothing, then come 10, 20 and 30. The instance
    // ends on the step that reaches 30, whereas the record writes 30 once more before it goes.
    // With no duration and no delay both write the end on the first step and are gone.
    const Case cases[] = {
        {3, 2, {N, N, 10, 20, 30, 30, N}, {N, N, 10, 20, 30, N, N}},
        {0, 0, {30, N}, {30, N}},
        {1, 1, {N, 30, 30, N}, {N, 30, N, N}},
    };
    for (const Case& c : cases) {
        anim_probe* rec = probe();
        anim_probe* inst = probe();
        ASSERT_EQ(Anim_Create(rec->id, "val", ANIM_TWEEN_LINEAR, ANIM_EASE_IN, 0, 30, c.duration, c.delay).size(), 1u);
        ASSERT_EQ(Anim_New(inst->id, "val", ANIM_TWEEN_LINEAR, ANIM_EASE_IN, 0, 30, c.duration, c.delay).size(), 1u);
        std::vector<double> got_rec, got_inst;
        for (size_t i = 0; i < c.record.size(); ++i) {
            // The marker is put back before each step, so a repeated 30 counts as a fresh write
            // and not as a value left over.
            rec->val = inst->val = kUnwritten;
            step();
            got_rec.push_back(rec->val);
            got_inst.push_back(inst->val);
        }
        EXPECT_EQ(got_rec, c.record) << "duration " << c.duration << " delay " << c.delay;
        EXPECT_EQ(got_inst, c.instance) << "duration " << c.duration << " delay " << c.delay;
        EXPECT_EQ(Anim_IsExists(rec->id), 0);
        EXPECT_EQ(bw::instance_number<kern_anim>(), 0);
    }
}

TEST_F(AnimTest, RecordEvaluatesTheCurveAtEachFrame) {
    anim_probe* p = probe();
    // The arguments after the ease are start, change and duration. The field therefore runs from
    // 100 to 50 in four frames, passing 75 at the half.
    Anim_Create(p->id, "val", ANIM_TWEEN_BACK, ANIM_EASE_IN_OUT, 100, -50, 4);
    for (int i = 1; i <= 4; ++i) {
        step();
        EXPECT_DOUBLE_EQ(p->val, 100 - 50 * Anim_GetValue(ANIM_TWEEN_BACK, ANIM_EASE_IN_OUT, i / 4.0)) << i;
    }
    // An unknown ease holds the start until the last step writes the end.
    Anim_Create(p->id, "other", ANIM_TWEEN_QUAD, 5, 7, 3, 2);
    // The unknown ease reads 0, so two steps leave the start of 7. The third is the record's
    // closing step, which writes 7 + 3 without asking the curve.
    step();
    step();
    EXPECT_EQ(p->other, 7);
    step();
    EXPECT_EQ(p->other, 10);
}

TEST_F(AnimTest, IdsCountDownAndTypeTargetsReachDescendants) {
    anim_probe* a = probe();
    anim_probe_child* b = child();
    anim_probe* c = probe();
    // Record ids are negative and count down from -10, so they cannot be mistaken for instance
    // ids.
    EXPECT_EQ(Anim_Create(a->id, "val", 0, 0, 0, 1, 5), std::vector<int>{-10});
    // Instances without the field are skipped; the rest get ids in creation order.
    EXPECT_EQ(Anim_Create(bw::type_id<anim_probe>(), "val", 0, 0, 0, 1, 5), (std::vector<int>{-11, -12, -13}));
    // Only the child has this field, so a type target that covers three instances yields a single
    // record.
    EXPECT_EQ(Anim_Create(bw::type_id<anim_probe>(), "extra", 0, 0, 0, 1, 5), std::vector<int>{-14});
    // Refusals use no id.
    EXPECT_TRUE(Anim_Create(a->id, "val", 0, 0, 0, 1, -1).empty());
    EXPECT_TRUE(Anim_Create(a->id, "nope", 0, 0, 0, 1, 5).empty());
    EXPECT_TRUE(Anim_Create(999999, "val", 0, 0, 0, 1, 5).empty());
    EXPECT_TRUE(Anim_Create(bw::kGlobalScope, "anim_test_missing", 0, 0, 0, 1, 5).empty());
    // The id of a live record is not a target for a new one.
    EXPECT_TRUE(Anim_Create(-10, "val", 0, 0, 0, 1, 5).empty());
    bw::Globals::get().set_value("anim_test_g", 1);
    // Follows directly on -14, which shows that the five refusals above used up no id. The global
    // has to exist before it can be a target.
    EXPECT_EQ(Anim_Create(bw::kGlobalScope, "anim_test_g", 0, 0, 0, 1, 5), std::vector<int>{-15});
    bw::Globals::get().set_value("anim_test_g", 0);
    EXPECT_EQ(Anim_Create(c->id, "val", 0, 0, 0, 1, 5), std::vector<int>{-16});
    EXPECT_EQ(b->extra, 0);  // nothing is written at creation
    // Removing the newest record does not free its number, as the next creation shows.
    EXPECT_EQ(Anim_Destroy(-16), 1);
    EXPECT_EQ(Anim_Create(c->id, "val", 0, 0, 0, 1, 5), std::vector<int>{-17});  // ids are never reused
}

TEST_F(AnimTest, LaterRecordOnTheSameFieldWins) {
    anim_probe* p = probe();
    Anim_Create(p->id, "val", ANIM_TWEEN_LINEAR, 0, 0, 10, 2);
    Anim_Create(p->id, "val", ANIM_TWEEN_LINEAR, 0, 100, 10, 4);
    step();
    // Both records write in creation order. The first puts 0 + 10 / 2 = 5 and the second
    // overwrites it with 100 + 10 / 4 = 102.5.
    EXPECT_EQ(p->val, 102.5);
    step();
    EXPECT_EQ(p->val, 105);
    step();  // the first one writes its end and goes; the second still writes after it
    EXPECT_EQ(p->val, 107.5);
}

// Creation by type reaches descendants, but lookup and cancelling by type do not. The test sets up
// four records, on two instances and a global, and removes them one by one to show what each kind
// of target matches.
TEST_F(AnimTest, DestroyAndIsExistsMatchExactTargets) {
    anim_probe* base = probe();
    anim_probe_child* kid = child();
    const int id_base = Anim_Create(base->id, "val", 0, 0, 0, 10, 10)[0];
    Anim_Create(kid->id, "val", 0, 0, 0, 20, 10);
    Anim_Create(kid->id, "other", 0, 0, 5, 20, 10);
    bw::Globals::get().set_value("anim_test_g", 0);
    Anim_Create(bw::kGlobalScope, "anim_test_g", 0, 0, 0, 8, 10);
    // One step of ten moves the base's field to 1, the value that has to survive the cancel below.
    step();

    // A base type does not reach records on derived instances.
    EXPECT_EQ(Anim_IsExists(bw::type_id<anim_probe>(), "other"), 0);
    EXPECT_EQ(Anim_IsExists(bw::type_id<anim_probe_child>(), "other"), 1);
    EXPECT_EQ(Anim_IsExists(id_base, "other"), 0);  // by id the name must match too
    EXPECT_EQ(Anim_Destroy(id_base, "other"), 0);
    // The answer is the number of records removed. The child's own val record is left alone,
    // although the child is also an anim_probe.
    EXPECT_EQ(Anim_Destroy(bw::type_id<anim_probe>()), 1);
    EXPECT_EQ(Anim_IsExists(id_base), 0);
    EXPECT_EQ(Anim_IsExists(kid->id), 1);
    EXPECT_EQ(base->val, 1);  // no skip: the last written value stays

    // Skip jumps to the end value at once.
    EXPECT_EQ(Anim_Destroy(kid->id, "val", true), 1);
    // The end is start plus change, 0 + 20, written by the cancel itself without a further step.
    EXPECT_EQ(kid->val, 20);
    EXPECT_EQ(Anim_IsExists(kid->id, "val"), 0);
    // An empty name matches a record on whichever field; here the one on other is still running.
    EXPECT_EQ(Anim_IsExists(kid->id, ""), 1);
    EXPECT_EQ(Anim_Destroy(bw::kGlobalScope, "", true), 1);
    EXPECT_EQ(bw::Globals::get().get_value("anim_test_g").num(), 8);
    EXPECT_EQ(Anim_IsExists(bw::kGlobalScope), 0);

    // Nothing to match.
    for (double t : {-1.0, -4.0, 0.0, 999999.0, double(id_base)}) {
        // None of these values names a live record or a target that has one; id_base was valid
        // until it was cancelled above.
        EXPECT_EQ(Anim_Destroy(t), 0) << t;
        EXPECT_EQ(Anim_IsExists(t), 0) << t;
    }
    // A cancelled record is never stepped again.
    kid->other = -1;
    EXPECT_EQ(Anim_Destroy(kid->id), 1);
    step();
    EXPECT_EQ(kid->other, -1);
}

// Anim_IsExists and Anim_Destroy search the records only. Whoever needs to reach a tween instance
// has to keep the id that Anim_New returned.
TEST_F(AnimTest, TweenInstancesAreInvisibleToLookupAndCancel) {
    anim_probe* p = probe();
    const std::vector<int> made = Anim_New(p->id, "val", ANIM_TWEEN_SINE, ANIM_EASE_OUT, 0, 10, 2.6, 1.4);
    ASSERT_EQ(made.size(), 1u);
    auto* a = static_cast<kern_anim*>(bw::rt().find(made[0]));
    // Fractions are rounded to whole frames: 2.6 becomes 3 and 1.4 becomes 1.
    EXPECT_EQ(a->_duration, 3);
    EXPECT_EQ(a->_delay, 1);
    EXPECT_EQ(a->_inst, p->id);
    EXPECT_EQ(Anim_IsExists(p->id), 0);
    // Asked to skip to the end, the call still finds nothing, so the field keeps its 0.
    EXPECT_EQ(Anim_Destroy(p->id, "", true), 0);
    EXPECT_EQ(p->val, 0);
    // The first step uses up the delay of one frame; the second is frame 1 of 3.
    step();
    step();
    EXPECT_NEAR(p->val, 5, 1e-12);  // 1 of 3 frames along sine-out: 10 sin(pi/6)
}

TEST_F(AnimTest, NewValidatesCurveAndTarget) {
    anim_probe* p = probe();
    // Not used by name: it is the second match for the type targets further down.
    child();
    struct Case { double tween, ease, duration; size_t made; };
    // Linear takes any ease because it ignores it. For the other curves Anim_New refuses an
    // unknown ease, where Anim_Create accepts one and holds the start value. The curve number 11
    // lies past the last curve.
    const Case cases[] = {
        {ANIM_TWEEN_LINEAR, 9, 5, 1}, {ANIM_TWEEN_BOUNCE, ANIM_EASE_IN_OUT, 5, 1}, {11, 0, 5, 0},
        {ANIM_TWEEN_QUAD, 3, 5, 0}, {ANIM_TWEEN_QUAD, -1, 5, 0}, {ANIM_TWEEN_QUAD, 0, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Anim_New(p->id, "val", c.tween, c.ease, 0, 1, c.duration).size(), c.made)
            << c.tween << "/" << c.ease << "/" << c.duration;
    // The probe and its child both match the type; only the child has extra, so the next call
    // makes one tween.
    EXPECT_EQ(Anim_New(bw::type_id<anim_probe>(), "val", 0, 0, 0, 1, 5).size(), 2u);
    EXPECT_EQ(Anim_New(bw::type_id<anim_probe>(), "extra", 0, 0, 0, 1, 5).size(), 1u);
    EXPECT_TRUE(Anim_New(bw::kGlobalScope, "anim_test_missing", 0, 0, 0, 1, 5).empty());

    bw::Globals::get().set_value("anim_test_g", 0);
    // A change of 6 over two frames gives 3 and then 6.
    ASSERT_EQ(Anim_New(bw::kGlobalScope, "anim_test_g", ANIM_TWEEN_LINEAR, 0, 0, 6, 2).size(), 1u);
    step();
    EXPECT_EQ(bw::Globals::get().get_value("anim_test_g").num(), 3);
    step();
    EXPECT_EQ(bw::Globals::get().get_value("anim_test_g").num(), 6);
}

// One tween of each kind runs on the same target, so that both are seen to let go of an instance
// that is destroyed under them.
TEST_F(AnimTest, GoneTargetsDropTheirTweens) {
    anim_probe* p = probe();
    Anim_Create(p->id, "val", 0, 0, 0, 10, 5);
    Anim_New(p->id, "other", 0, 0, 0, 10, 5);
    step();
    ASSERT_EQ(Anim_IsExists(ANIM_FIRST_ID), 1);
    ASSERT_EQ(bw::instance_number<kern_anim>(), 1);
    bw::instance_destroy(p);
    EXPECT_EQ(Anim_IsExists(ANIM_FIRST_ID), 1);  // dropped at the next step, not before
    // This step finds the target gone and removes both tweens.
    step();
    EXPECT_EQ(Anim_IsExists(ANIM_FIRST_ID), 0);
    EXPECT_EQ(bw::instance_number<kern_anim>(), 0);
}

TEST_F(AnimTest, ScriptFormsAnswerTheFirstIdOrTheFailureValue) {
    anim_probe* p = probe();
    // Calls a function by its registered name, as a script would, and checks that the name is
    // known. The answer is reduced to a number.
    auto call = [](const char* name, std::vector<bw::value> args) {
        bw::value r;
        EXPECT_TRUE(bw::ScriptRegistry::get().call(name, args, r)) << name;
        return r.num();
    };
    // A script gets the first id and not a list, so one number has to say failure as well: -1 for
    // Anim_Create and kNoone for Anim_New.
    EXPECT_EQ(call("Anim_Create", {p->id, "val", 0, 0, 0, 10, 5}), -10);
    EXPECT_EQ(call("Anim_Create", {p->id, "nope", 0, 0, 0, 10, 5}), -1);
    EXPECT_EQ(call("Anim_IsExists", {p->id}), 1);
    // The arguments are the record id, an empty field name and the skip flag, so the field jumps
    // to its end of 10.
    EXPECT_EQ(call("Anim_Destroy", {-10, "", 1}), 1);
    EXPECT_EQ(p->val, 10);
    // Tween instances carry ordinary instance ids, which start at kFirstInstanceId, unlike the
    // negative ids of records.
    EXPECT_GE(call("Anim_New", {p->id, "val", 0, 0, 0, 10, 5}), bw::kFirstInstanceId);
    EXPECT_EQ(call("Anim_New", {p->id, "val", 12, 0, 0, 10, 5}), bw::kNoone);
    EXPECT_DOUBLE_EQ(call("Anim_GetValue", {ANIM_TWEEN_QUAD, ANIM_EASE_IN, 0.5}), 0.25);
    EXPECT_EQ(call("Anim_Step", {}), 1);
    // The type is registered with a leading underscore, which the C++ class name does not have.
    EXPECT_NE(bw::TypeRegistry::get().find("_kern_anim"), nullptr);
}
