// The flag store: defaults, raw form, save paths and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/flag.h"
#include "runtime/console_window.h"
#include "runtime/files.h"
#include "support/support.h"

namespace {

class FlagTest : public ::testing::Test {
protected:
    // The sink is attached before Flag_Init so that console lines are captured from the start.
    void SetUp() override {
        bw::attach_console_window(&sink);
        Flag_Init();
    }
    // The sink is a member of the fixture, so it must be detached here, before it is destroyed, or
    // the console would keep a pointer to a dead object.
    void TearDown() override {
        Flag_Uninit();
        bw::attach_console_window(nullptr);
    }
    bwtest::TempWorkDir work{"flag"};
    // Refers into work, so it has to be declared after it.
    const std::filesystem::path& dir = work.dir;
    bwtest::LineSink sink;
};

}  // namespace

TEST_F(FlagTest, StartsWithTheDefaults) {
    // The two trailing spaces are part of the stored name.
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_NAME), value("SIN  "));
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_LV).num(), 25);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_HP).num(), 150);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_ITEM + 7).num(), -1);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_WARP_LANDMARK).num(), -4);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_BATTLE_ROOM_RETURN).num(), -1);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, FLAG_TEMP_SAVE_SLOT).num(), 0);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_GOLD, 77).num(), 77);  // unset: the caller's default
    Flag_Clear(FLAG_TYPE_STATIC);
    // Clearing removes the defaults too, and an unset entry read without a caller's default gives
    // 0.
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_NAME), value(0));
    EXPECT_EQ(Flag_Clear(FLAG_TYPE_SETTINGS), 0);  // never written
}

TEST_F(FlagTest, SavePathsFollowTheSaveSlot) {
    // Static, dynamic and info files get a directory for each slot, demo files carry the slot as
    // their name, and settings ignore it. Temp and the unknown type 7 have no path.
    struct Case { int slot, type; const char* path; };
    const Case cases[] = {
        {0, FLAG_TYPE_STATIC, "./bramblewick_engine./flag/0/static"},
        {0, FLAG_TYPE_DYNAMIC, "./bramblewick_engine./flag/0/dynamic"},
        {3, FLAG_TYPE_INFO, "./bramblewick_engine./flag/3/info"},
        {2, FLAG_TYPE_DEMO, "./bramblewick_engine./flag/demo/2"},
        {2, FLAG_TYPE_SETTINGS, "./bramblewick_engine./flag/settings"},
        {2, FLAG_TYPE_TEMP, ""},
        {2, 7, ""},
    };
    for (const Case& c : cases) {
        Flag_SetSaveSlot(c.slot);
        EXPECT_EQ(Flag_GetSavePath(c.type), c.path) << c.type;
    }
}

TEST_F(FlagTest, SaveThenLoadRestoresExactlyWhatWasSaved) {
    ASSERT_EQ(Flag_Save(FLAG_TYPE_STATIC), 1);
    EXPECT_EQ(sink.lines.back(), "Flag type 0 saved to \"./bramblewick_engine./flag/0/static\".");
    // The save path is relative, so the file must turn up inside the test's own directory.
    EXPECT_TRUE(std::filesystem::exists(dir / "bramblewick_engine./flag/0/static"));
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_LV, 3);
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_GOLD, 500);
    // Loading replaces the whole type instead of merging into it: LV goes from 3 back to 25, and
    // the gold entry added after the save disappears.
    ASSERT_EQ(Flag_Load(FLAG_TYPE_STATIC), 1);
    EXPECT_EQ(sink.lines.back(), "Flag loaded from \"./bramblewick_engine./flag/0/static\".");
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_LV).num(), 25);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_GOLD, -9).num(), -9);  // added after the save: gone
    EXPECT_TRUE(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_NAME).is_string());
}

TEST_F(FlagTest, RawFormCopiesSlotsKeepingKinds) {
    Flag_Set(FLAG_TYPE_DYNAMIC, 1, "12");
    Flag_Set(FLAG_TYPE_DYNAMIC, 2, 12);
    // The settings type was never written, so SetRaw also has to create it.
    ASSERT_EQ(Flag_SetRaw(FLAG_TYPE_SETTINGS, Flag_GetRaw(FLAG_TYPE_DYNAMIC)), 1);
    // Text "12" and number 12 must stay distinct through the raw form, which is why whole values
    // are compared here and not their numbers.
    EXPECT_EQ(Flag_Get(FLAG_TYPE_SETTINGS, 1), value("12"));
    EXPECT_EQ(Flag_Get(FLAG_TYPE_SETTINGS, 2), value(12));
}

TEST_F(FlagTest, MissingOrDamagedFilesLeaveSlotsAlone) {
    EXPECT_EQ(Flag_Load(FLAG_TYPE_INFO), 0);
    EXPECT_EQ(sink.lines.back(),
              "Attempted to load flag type 3 from non-existing file \"./bramblewick_engine./flag/0/info\"!");
    ASSERT_TRUE(bw::write_file_atomic("./bramblewick_engine./flag/0/static", "not a raw form {"));
    // The text must be rejected before the store is touched, so the default LV of 25 survives the
    // failed load.
    EXPECT_EQ(Flag_Load(FLAG_TYPE_STATIC), 0);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_STATIC, FLAG_STATIC_LV).num(), 25);
    EXPECT_NE(sink.lines.back().find("damaged"), std::string::npos);
    // Saving a type without a save path is refused rather than writing somewhere odd.
    EXPECT_EQ(Flag_Save(FLAG_TYPE_TEMP), 0);
}
