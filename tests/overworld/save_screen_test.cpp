// The save point, the save screen and the storage-box screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/box.h"
#include "core/flag.h"
#include "core/item.h"
#include "core/player.h"
#include "support/overworld_fixture.h"
#include "overworld/char_sign.h"
#include "overworld/ui_save.h"
#include "presentation/dialog.h"
#include "presentation/lang.h"
#include "presentation/message_box.h"
#include "presentation/typer.h"

namespace {

class SaveTest : public bwtest::OverworldTest {
protected:
    // Hands the fixture a name of its own for these cases, which write real save files under
    // dir().
    SaveTest() : OverworldTest("save") {}
    void SetUp() override {
        OverworldTest::SetUp();
        player = spawn_player(100, 100);
    }
    // Takes an instance id kept as a double and gives the typer's source text, markup included, or
    // an empty string when there is no such instance.
    static std::string text_of(double inst) {
        auto* t = static_cast<text_typer*>(bw::rt().find(int(inst)));
        return t ? t->text : "";
    }
    static int type(const char* name) { return bw::TypeRegistry::get().find(name)->id; }
    char_player* player = nullptr;
};

TEST_F(SaveTest, SavePointFillsHpAndOpensTheScreenAtOnceWithoutText) {
    Player_SetHp(1);
    char_save* s = bw::instance_create<char_save>(100, 80);
    // Calls the save point's interaction directly, without a player having to face it and press a
    // key.
    s->on_user(0);
    EXPECT_EQ(Player_GetHp(), Player_GetHpMax());
    ui_save* u = bw::instance_first<ui_save>();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(player->_moveable_save, 0);
    // The screen exists and the player is locked at once, but its texts are checked only after a
    // frame has run.
    frame();
    EXPECT_EQ(u->_state, 0);
    // No summary file yet.
    EXPECT_NE(text_of(u->_inst_name).find(Lang_GetString("ui.save.name.empty")), std::string::npos);
    EXPECT_NE(text_of(u->_inst_lv).find("LV 0"), std::string::npos);
    EXPECT_NE(text_of(u->_inst_time).find("0:00"), std::string::npos);
    EXPECT_NE(text_of(u->_inst_room).find("--"), std::string::npos);
    press('X');
    EXPECT_EQ(bw::instance_number<ui_save>(), 0);
    EXPECT_EQ(player->_moveable_save, 1);
}

// The summary's values are the save file's: markup in them is shown, never run, and a huge LV
// is shown short.
TEST_F(SaveTest, SavedSummaryValuesAreShownPlainAndShort) {
    // If this name were run as markup it would call Flag_Set with 2, 0 and 8. The check on
    // temporary flag 0 below shows that it was not.
    Flag_Set(FLAG_TYPE_INFO, FLAG_INFO_NAME, "{script `Flag_Set` 2 0 8}");
    Flag_Set(FLAG_TYPE_INFO, FLAG_INFO_LV, 1e308);
    // The values have to be on disk, since the screen shows the summary from the save file.
    ASSERT_EQ(Flag_Save(FLAG_TYPE_INFO), 1);
    char_save* s = bw::instance_create<char_save>(100, 80);
    s->on_user(0);
    frames(5);
    ui_save* u = bw::instance_first<ui_save>();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(Flag_Get(FLAG_TYPE_TEMP, 0).num(), 0);
    // Compares everything from "LV" to the end, so a number written out with all its digits fails
    // even though it might begin the same way.
    EXPECT_EQ(text_of(u->_inst_lv).substr(text_of(u->_inst_lv).find("LV")), "LV 1e308");
}

TEST_F(SaveTest, WithTextTheScreenWaitsForTheDialog) {
    char_save* s = bw::instance_create<char_save>(100, 80);
    s->text = "The lamps still burn here.";
    s->on_user(0);
    ui_save* u = bw::instance_first<ui_save>();
    frames(3);
    // State -1 is the wait for the dialog. None of the screen's texts may exist yet, or they would
    // lie over the dialog.
    EXPECT_EQ(u->_state, -1);
    EXPECT_EQ(u->_inst_name, bw::kNoone);
    // Stands in for reading the dialog to its end; one frame later the screen goes to state 0.
    Dialog_Clear();
    bw::instance_destroy_all(bw::type_id<ui_dialog>());
    frame();
    EXPECT_EQ(u->_state, 0);
}

TEST_F(SaveTest, SavingWritesTheSummaryAndShowsItInYellow) {
    Player_SetLv(7);
    // 125 seconds are shown as 2:05: two minutes, and the remaining 5 padded to two digits.
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_TIME, 125);
    ui_save* u = bw::instance_create<ui_save>(0, 0);
    frame();
    press('Z');
    ASSERT_EQ(u->_state, 1);
    EXPECT_NE(text_of(u->_inst_lv).find("{color `yellow`}LV 7"), std::string::npos);
    EXPECT_NE(text_of(u->_inst_time).find("2:05"), std::string::npos);
    EXPECT_NE(text_of(u->_inst_save).find(Lang_GetString("ui.save.saved")), std::string::npos);
    // Once saved, the choice to return is gone and the next press closes the screen.
    EXPECT_EQ(u->_inst_return, bw::kNoone);
    // Clears the values in memory, so the level of 7 read below can only have come from the file.
    Flag_Clear(FLAG_TYPE_INFO);
    ASSERT_TRUE(Flag_Load(FLAG_TYPE_INFO));
    EXPECT_EQ(Flag_Get(FLAG_TYPE_INFO, FLAG_INFO_LV).num(), 7);
    press('Z');
    EXPECT_EQ(bw::instance_number<ui_save>(), 0);
}

// A save that cannot be written says so in a message box and never claims it was saved.
TEST_F(SaveTest, AFailedSaveIsReportedNotShownAsSaved) {
    std::filesystem::remove_all(dir() / "bramblewick_engine.");
    { std::ofstream block(dir() / "bramblewick_engine."); }  // a file where the save folder should be
    // Makes sure the obstacle works before the screen is tried; otherwise a successful save would
    // look like a fault of the screen.
    EXPECT_EQ(Player_Save(0), 0);
    ui_save* u = bw::instance_create<ui_save>(0, 0);
    frame();
    press('Z');
    EXPECT_EQ(u->_state, 0);
    EXPECT_EQ(MessageBox_IsShown(), 1);
    // The key that closes the box is also the one that saves. It must not reach the screen below,
    // where it would try again and bring up another box.
    press('Z');  // closes the box
    EXPECT_EQ(MessageBox_IsShown(), 0);
    EXPECT_EQ(u->_state, 0);
}

TEST_F(SaveTest, BoxMovesItemsBothWaysAndKeepsRowsInRange) {
    while (Item_GetNumber() > 0) Item_Remove(0);
    while (Box_GetNumber(0) > 0) Box_Remove(0, 0);
    // Three different items, so that each check tells which one moved and not only how many are
    // left.
    const int a = type("item_stick"), b = type("item_bandage"), c = type("item_toy_knife");
    for (int t : {a, b, c}) Item_Add(t);
    Box_Add(0, c);
    ui_box* u = bw::instance_create<ui_box>(0, 0);
    frame();
    ASSERT_EQ(u->_state, 0);
    press(bw::vk::down);
    // Row 1 of the inventory, b, goes to the end of the box, and c moves up to fill the hole.
    press('Z');
    EXPECT_EQ(Item_Get(0), a);
    EXPECT_EQ(Item_Get(1), c);
    EXPECT_EQ(Item_GetNumber(), 2);
    EXPECT_EQ(Box_Get(0, 1), b);

    for (int i = 0; i < 12; ++i) press(bw::vk::down);
    // The inventory has rows 0 to 7 and the cursor stops at the last, even where the rows are
    // empty.
    EXPECT_EQ(u->_choice_item, 7);
    press(bw::vk::right);
    EXPECT_EQ(u->_choice_item, 7);
    press(bw::vk::down);
    press(bw::vk::down);
    press(bw::vk::down);
    // The box goes on to row 9, so three presses from 7 reach it and stop.
    EXPECT_EQ(u->_choice_item, 9);
    press(bw::vk::left);
    // Row 9 does not exist in the inventory, so changing sides has to bring the cursor back to 7.
    EXPECT_EQ(u->_choice_item, 7);
    EXPECT_EQ(u->_choice_mode, 0);

    // Box row 0 back into the inventory; an empty row moves nothing.
    press(bw::vk::right);
    for (int i = 0; i < 7; ++i) press(bw::vk::up);
    press('Z');
    EXPECT_EQ(Item_GetNumber(), 3);
    EXPECT_EQ(Item_Get(2), c);
    // With its row 0 taken the box holds only b, so row 2 is empty.
    press(bw::vk::down);
    press(bw::vk::down);
    press('Z');
    EXPECT_EQ(Item_GetNumber(), 3);
    press('X');
    EXPECT_EQ(player->_moveable_box, 1);
}

// Long names, a huge play time and both states of the screen stay inside its frame, in every
// shipped language.
TEST_F(SaveTest, EveryTextStaysInsideTheFrame) {
    for (const std::string& lang : bwtest::shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang));
        // The name is set in both places because the screen first shows the saved summary, and
        // saving then writes it again from the current values.
        Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_NAME, "WWWWWW");
        Flag_Set(FLAG_TYPE_INFO, FLAG_INFO_NAME, "WWWWWW");
        Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_TIME, 1e12);
        Flag_Set(FLAG_TYPE_INFO, FLAG_INFO_TIME, 1e12);
        Player_SetLv(20);
        ui_save* u = bw::instance_create<ui_save>(0, 0);
        frame();
        // The first pass measures the screen before saving and the second after. The press ending
        // the second pass closes it, hence no screen left after the loop.
        for (int state = 0; state < 2; ++state) {
            size_t typers = 0;
            bw::with_each<text_typer>([&](text_typer* t) {
                ++typers;
                for (const std::string& o : bwtest::rows_outside(*t, {114, 124, 526, 286}))
                    ADD_FAILURE() << lang << ", state " << state << ": " << o;
            });
            // Without this the check would also pass if no text had been made at all.
            EXPECT_GE(typers, 5u);
            press('Z');  // saves: the summary turns yellow
        }
        EXPECT_EQ(bw::instance_number<ui_save>(), 0);
        EXPECT_NE(u, nullptr);
    }
}

}  // namespace
