// Closed captions: expiry order, default duration, the shrink delay and layout.
#include <gtest/gtest.h>

#include "presentation/closed_captions.h"
#include "runtime/api.h"
#include "runtime/scripts.h"

namespace {

// Runs captions through whole runtime frames and checks when they leave the list, where they sit
// and how the area shrinks. The fixture restarts the runtime and runs one frame before it looks up
// the caption object. Tests add text with CC_Add, step frames, then read that object's fields.
class Captions : public ::testing::Test {
protected:
    void SetUp() override {
        // A build without the typer type or the tween script fails here, before any caption is
        // made.
        ASSERT_NE(bw::TypeRegistry::get().find("text_typer"), nullptr);
        ASSERT_NE(bw::ScriptRegistry::get().find("Anim_Create"), nullptr);
        bw::reset_runtime();
        bw::rt().start();
        bw::rt().run_frame({});
        cc = bw::instance_first<closed_captions>();
        ASSERT_NE(cc, nullptr);
    }
    void TearDown() override { bw::rt().shutdown(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) bw::rt().run_frame({});
    }
    closed_captions* cc = nullptr;
};

TEST_F(Captions, DefaultDurationExpiresInSixtiethStepAndTyperGoesTenLater) {
    CC_Add("a");
    frames(1);
    ASSERT_EQ(cc->_list_inst.size(), 1u);
    const int typer = cc->_list_inst[0];
    frames(58);
    // 1 + 58 = 59 frames have run, so the next one is the sixtieth.
    EXPECT_EQ(cc->_list_inst.size(), 1u);
    frames(1);
    EXPECT_TRUE(cc->_list_inst.empty());
    frames(9);
    EXPECT_NE(bw::rt().find(typer), nullptr);
    frames(1);
    EXPECT_EQ(bw::rt().find(typer), nullptr);
}

TEST_F(Captions, ExpiryKeepsArrivalOrderAndNewestSitsOnTheBottomLine) {
    CC_Add("first", 120);
    CC_Add("second", 30);
    frames(1);
    ASSERT_EQ(cc->_list_inst.size(), 2u);
    const int first = cc->_list_inst[0], second = cc->_list_inst[1];
    bw::value h;
    bw::rt().find(second)->get_field("height", h);
    EXPECT_GT(h.num(), 0);  // an empty or short text still ends a line
    EXPECT_EQ(bw::rt().find(second)->y, cc->_y - h.num());
    frames(60);
    // Frame 61: the 30-frame caption is overdue but stays until the 120-frame one leaves, and both
    // go on frame 120.
    EXPECT_EQ(cc->_list_inst.size(), 2u);  // the short one waits behind the long one
    frames(59);
    EXPECT_TRUE(cc->_list_inst.empty());
    EXPECT_NE(bw::rt().find(first), nullptr);
}

TEST_F(Captions, AreaKeepsItsHeightTenFramesBeforeShrinking) {
    CC_Add("", 40);
    frames(30);
    const double full = cc->_up;
    EXPECT_GT(full, 0);
    EXPECT_EQ(cc->_showed, 1);
    while (!cc->_list_inst.empty()) frames(1);
    frames(10);
    // The height holds for ten frames after the list empties; the eleventh starts the shrink.
    EXPECT_EQ(cc->_up, full);
    frames(1);
    EXPECT_LT(cc->_up, full);
    frames(20);
    EXPECT_EQ(cc->_up, 0);
    EXPECT_EQ(cc->_alpha, 0);
    EXPECT_EQ(cc->_showed, 0);
}

}  // namespace
