// The overworld menu: opening and closing, the entry list, item actions and the statistics.
#include <gtest/gtest.h>

#include "core/flag.h"
#include "core/item.h"
#include "core/phone.h"
#include "core/player.h"
#include "support/overworld_fixture.h"
#include "overworld/ui_menu.h"
#include "presentation/dialog.h"
#include "presentation/lang.h"
#include "presentation/typer.h"

namespace {

class MenuTest : public bwtest::OverworldTest {
protected:
    // The base class sets up the world first, as the item, phone and player calls depend on it.
    // Both lists are then emptied from the front, so each case knows exactly what is carried.
    void SetUp() override {
        OverworldTest::SetUp();
        while (Item_GetNumber() > 0) Item_Remove(0);
        while (Phone_GetNumber() > 0) Phone_Remove(0);
        player = spawn_player(100, 100);
    }
    // Gives null if the key opened nothing. The pointer is only good until the menu closes, so the
    // cases call this again after closing it.
    ui_menu* open() {
        press(bw::vk::control);
        return bw::instance_first<ui_menu>();
    }
    // Returns the typer's source text with its markup, not what is on screen, and an empty string
    // if the instance is gone. The cast is unchecked, so the id must be a typer's.
    static std::string text_of(double inst) {
        auto* t = static_cast<text_typer*>(bw::rt().find(int(inst)));
        return t ? t->text : "";
    }
    static int type(const char* name) { return bw::TypeRegistry::get().find(name)->id; }
    char_player* player = nullptr;
};

TEST_F(MenuTest, OpensLocksThePlayerAndClosesOnCancel) {
    ui_menu* m = open();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(player->_moveable_menu, 0);
    // The walk is tried with the menu open, to see that the lock really holds the player and is
    // not just a changed field.
    hold({bw::vk::right}, 3);
    EXPECT_EQ(player->x, 100);
    press('X');
    EXPECT_EQ(bw::instance_number<ui_menu>(), 0);
    EXPECT_EQ(player->_moveable_menu, 1);
    // Closing must also take away the typers the menu made, or its text would stay on screen.
    EXPECT_EQ(bw::instance_number<text_typer>(), 0);
}

// _menu holds the open page: 0 is the entry list, 1 the items, 3 the statistics and 4 the phone,
// while -1 means the menu is waiting for a dialog before it closes.
TEST_F(MenuTest, PhoneEntryOnlyWithAPhoneAndItemsOnlyWithItems) {
    ui_menu* m = open();
    press('Z');  // ITEM with nothing carried
    EXPECT_EQ(m->_menu, 0);
    press(bw::vk::down);
    // One press more than there are entries below the first: the cursor stops at 1 instead of
    // wrapping. With a phone added, the same two presses reach 2.
    press(bw::vk::down);
    EXPECT_EQ(m->_choice, 1);
    press('X');

    Phone_Add(type("phone_belna"));
    m = open();
    EXPECT_NE(text_of(m->_inst_menu).find(Lang_GetString("ui.menu.phone")), std::string::npos);
    press(bw::vk::down);
    press(bw::vk::down);
    EXPECT_EQ(m->_choice, 2);
    press('Z');
    EXPECT_EQ(m->_menu, 4);
}

TEST_F(MenuTest, DroppingFromSlotThreeLeavesThreeAndClosesAfterTheDialog) {
    // Four of the same item, so the last row is slot 3 and three presses down reach it.
    for (int i = 0; i < 4; ++i) Item_Add(type("item_stick"));
    ui_menu* m = open();
    press('Z');
    for (int i = 0; i < 3; ++i) press(bw::vk::down);
    EXPECT_EQ(m->_choice_item, 3);
    press('Z');
    // Two steps right go from the first action of the chosen item to the third, which drops it.
    press(bw::vk::right);
    press(bw::vk::right);
    press('Z');
    EXPECT_EQ(Item_GetNumber(), 3);
    EXPECT_EQ(m->_menu, -1);
    ASSERT_EQ(bw::instance_number<ui_dialog>(), 1);
    frames(3);
    EXPECT_EQ(bw::instance_number<ui_menu>(), 1);  // waits for the dialog
    // Ends the dialog without playing its text: the queue is emptied first, then the box removed,
    // and the menu closes on the next frame.
    Dialog_Clear();
    bw::instance_destroy_all(bw::type_id<ui_dialog>());
    frame();
    EXPECT_EQ(bw::instance_number<ui_menu>(), 0);

    // Going back keeps the list cursor.
    m = open();
    press('Z');
    press(bw::vk::down);
    press('Z');
    press('X');
    // Cancel leaves the item's actions for the list, one page back and not out of the menu, with
    // the cursor still on row 1.
    EXPECT_EQ(m->_menu, 1);
    EXPECT_EQ(m->_choice_item, 1);
    EXPECT_NE(text_of(m->_inst_item).find(Item_GetName(type("item_stick"))), std::string::npos);
}

TEST_F(MenuTest, StatisticsShowNoNextLevelAtTheTopAndKillsOnlyWhenAny) {
    Player_SetLv(25);
    Player_SetKills(0);
    // Nothing is carried and there is no phone, so the list has two entries and one press down
    // reaches the statistics.
    ui_menu* m = open();
    press(bw::vk::down);
    press('Z');
    ASSERT_EQ(m->_menu, 3);
    EXPECT_NE(text_of(m->_inst_stat_1).find("{define `EXP_NEXT` `N/A`}"), std::string::npos);
    EXPECT_EQ(text_of(m->_inst_stat_1).find("KILLS"), std::string::npos);
    EXPECT_NE(text_of(m->_inst_stat_0).find("{define `LV` `25`}"), std::string::npos);
    // The first cancel returns to the entry list and the second closes the menu, so that open()
    // below builds a new one from the changed values.
    press('X');
    press('X');

    Player_SetKills(3);
    Player_SetLv(1);
    Player_SetExp(5);
    m = open();
    press(bw::vk::down);
    press('Z');
    EXPECT_NE(text_of(m->_inst_stat_1).find("{define `KILLS` 3}"), std::string::npos);
    // What is missing to level 2: the total that level needs less the 5 already earned.
    EXPECT_NE(text_of(m->_inst_stat_1).find("{define `EXP_NEXT` " + bw::format_number(Player_GetLvExp(2) - 5) + "}"),
              std::string::npos);
}

// The statistics page shows the saved values: markup in them is shown, never run, and a huge
// number is shown short.
TEST_F(MenuTest, SavedStatisticsAreShownPlainAndShort) {
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_LV, 1e308);
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_GOLD, "&{end}");
    ui_menu* m = open();
    ASSERT_NE(m, nullptr);
    press(bw::vk::down);
    press('Z');
    // Gives the typers time to work through their text, so markup in the gold value would have
    // taken effect before the checks below.
    frames(5);
    ASSERT_EQ(m->_menu, 3);
    EXPECT_NE(text_of(m->_inst_stat_0).find("{define `LV` `1e308`}"), std::string::npos);
    // The typer must still exist after the `{end}` saved as gold has gone by as plain text.
    EXPECT_NE(bw::rt().find(int(m->_inst_stat_0)), nullptr);
}

// The statistics of the fight's level, with a six-letter name and four-digit counters (three for kills), stay
// inside their frame in every language.
TEST_F(MenuTest, StatisticsStayInsideTheirFrame) {
    for (const std::string& lang : bwtest::shipped_languages()) {
        ASSERT_TRUE(bwtest::load_language(lang));
        Player_SetKills(999);
        Player_SetExp(9999);
        // W is among the widest letters, so six of them make about the longest name in a
        // proportional font.
        Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_NAME, "WWWWWW");
        Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_GOLD, 9999);
        ui_menu* m = open();
        press(bw::vk::down);
        press('Z');
        ASSERT_EQ(m->_menu, 3);
        for (double inst : {m->_inst_stat_0, m->_inst_stat_1}) {
            auto* t = bw::as<text_typer>(bw::rt().find(int(inst)));
            ASSERT_NE(t, nullptr);
            // Reports without stopping, so one run lists the rows that stick out in all languages.
            for (const std::string& o : bwtest::rows_outside(*t, {194, 58, 528, 464})) ADD_FAILURE() << lang << ": " << o;
        }
        // The page and then the menu are closed, so the next language starts with new typers.
        press('X');
        press('X');
    }
}

}  // namespace

