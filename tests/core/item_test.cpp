// Items, phone contacts and storage boxes: validity, packing, refusals, the temporary hook
// instance, equipping and the item effects.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/box.h"
#include "core/fight_globals.h"
#include "core/flag.h"
#include "core/item.h"
#include "core/phone.h"
#include "core/player.h"
#include "presentation/dialog.h"
#include "presentation/lang.h"
#include "runtime/api.h"
#include "runtime/random.h"
#include "support/support.h"

namespace {

// Finalizes first, so a name can be looked up before anything else has used the registry. An
// unknown name gives -1.
int T(const char* name) {
    bw::TypeRegistry::get().finalize();
    const bw::ObjectType* t = bw::TypeRegistry::get().find(name);
    return t ? t->id : -1;
}

class ItemTest : public ::testing::Test {
protected:
    // The order matters: the runtime comes first, then the flags that the player and inventory
    // calls work on, then the language. The strings are replaced after loading, since the loaded
    // table is what they are written into.
    void SetUp() override {
        bw::reset_runtime();
        bw::rt();  // types are resolved by name once the runtime is up
        Flag_Init();
        Dialog_Init();
        ASSERT_TRUE(bwtest::load_language("chinese"));
        // These keys become their own names in angle brackets, so a test can compare whole texts
        // without depending on the wording in the language file. Keys not listed keep the loaded
        // text.
        for (const char* k : {"item.heal.all", "item.heal.part", "item.eat", "item.equip", "item.stick.name",
                              "item.stick.use", "item.bandage.name", "item.bandage.use.0", "item.toy_knife.name",
                              "item.faded_ribbon.name", "item.drop.0", "item.drop.1", "item.drop.2", "item.drop.3",
                              "item.drop.4"})
            (*_kern_lang_string)[k] = std::string("<") + k + ">";
        // Tests start at full health, so those that need room to heal lower HP themselves.
        Player_SetHpMax(150);
        Player_SetHp(150);
        A = T("item_mb");
        B = T("item_gt");
        C = T("item_oskel");
        D = T("item_quill");
    }
    void TearDown() override {
        Lang_Uninit();
        Dialog_Uninit();
        Flag_Uninit();
        bw::reset_runtime();
    }
    // Reads all eight slots, so a comparison also proves that the empty ones hold -1.
    static std::vector<double> inventory() {
        std::vector<double> v;
        for (int s = 0; s < 8; ++s) v.push_back(Item_Get(s));
        return v;
    }
    static std::vector<double> box(int b) {
        std::vector<double> v;
        for (int s = 0; s < 10; ++s) v.push_back(Box_Get(b, s));
        return v;
    }
    // Calls an item's hook by type and returns the text it put in the dialog. The dialog is
    // cleared first so that earlier text cannot leak in. The item need not be carried: with slot
    // -1 the hook runs without an inventory slot to change.
    static std::string use(const char* type, double slot = -1, double hook = ITEM_EVENT_USE) {
        Dialog_Clear();
        Item_CallEvent(T(type), hook, slot);
        return Dialog_Get();
    }
    int A = -1, B = -1, C = -1, D = -1;
};

}  // namespace

TEST_F(ItemTest, ValidityIsByFamily) {
    EXPECT_TRUE(Item_IsValid(T("item")));
    EXPECT_TRUE(Item_IsValid(T("item_stick")));
    // Besides numbers that name no item, this covers a fraction, both phone types and a type from
    // neither family.
    for (double bad : {-1.0, 0.0, 3.5, double(T("phone")), double(T("phone_belna")), double(T("encounter_anim"))})
        EXPECT_FALSE(Item_IsValid(bad)) << bad;
    EXPECT_TRUE(Phone_IsValid(T("phone_belna")));
    EXPECT_FALSE(Phone_IsValid(T("item_stick")));
    EXPECT_EQ(Item_GetName(-1), "");
    EXPECT_EQ(Item_GetName(T("phone_belna")), "");
    EXPECT_EQ(Item_GetName(A), "硬面包");
    EXPECT_EQ(Item_GetName(T("item")), "Item");
    EXPECT_EQ(Phone_GetName(T("phone_belna")), "Belna's Phone");
    EXPECT_EQ(bw::instance_number(T("item")), 0);  // the name lookups leave nothing behind
}

TEST_F(ItemTest, InventoryStaysPacked) {
    for (int t : {A, B, C}) EXPECT_EQ(Item_Add(t), 1);
    EXPECT_EQ(Item_Remove(1), 1);
    // C moved from slot 2 into the gap at slot 1, and the freed places read -1.
    EXPECT_EQ(inventory(), (std::vector<double>{double(A), double(C), -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(Item_GetNumber(), 2);
    Item_Add(D);
    EXPECT_EQ(Item_Get(2), D);

    Flag_Custom();
    Item_Set(0, A);
    // Only slot 0 is filled at this point, so an item set at slot 3 is packed forward into slot 1.
    EXPECT_EQ(Item_Set(3, B), 1);
    EXPECT_EQ(Item_Get(1), B);
    EXPECT_EQ(Item_Get(3), -1);
}

TEST_F(ItemTest, InventoryRefusals) {
    EXPECT_EQ(Item_Set(8, A), 0);
    EXPECT_EQ(Item_Set(-1, A), 0);
    EXPECT_EQ(Item_Set(0, T("phone_belna")), 0);
    EXPECT_EQ(Item_Get(8), -1);
    EXPECT_EQ(Item_Remove(0), 0);  // empty
    EXPECT_EQ(Item_Add(T("phone_belna")), 1);  // answered 1, but refused by the store
    EXPECT_EQ(Item_GetNumber(), 0);
    // All eight fit because the refused phone took no slot. The ninth add is then turned down.
    for (int i = 0; i < 8; ++i) Item_Add(A);
    EXPECT_EQ(Item_Add(B), 0);
    EXPECT_EQ(Item_GetNumber(), 8);
    EXPECT_EQ(Item_CallEvent(-1, ITEM_EVENT_USE), 0);
    // A valid type is not enough: a slot past 7 stops the call before the hook runs.
    EXPECT_EQ(Item_CallEvent(A, ITEM_EVENT_USE, 8), 0);
    EXPECT_EQ(Item_SetWeapon(T("phone")), 0);
    // A refused call must not leave a temporary hook instance behind.
    EXPECT_EQ(bw::rt().count_all(), 0);
}

TEST_F(ItemTest, PackingLeavesAStrayValueThatNothingOverwrites) {
    // Packing moves valid entries forward and skips anything that is not an item. A from slot 2
    // lands in slot 0, on top of the stray value.
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_ITEM + 0, 12345);  // not a type
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_ITEM + 2, A);
    Item_Update();
    EXPECT_EQ(Item_Get(0), A);  // the valid entry overwrote it
    Flag_Set(FLAG_TYPE_STATIC, FLAG_STATIC_ITEM + 5, 12345);
    Item_Update();
    // One valid item fills slot 0 alone, so nothing is written over slot 5. The stray value can
    // still be read there but is not counted.
    EXPECT_EQ(Item_Get(5), 12345);
    EXPECT_EQ(Item_GetNumber(), 1);
}

TEST_F(ItemTest, BoxesPackAndRefuse) {
    for (int t : {A, B, C}) EXPECT_EQ(Box_Add(1, t), 1);
    EXPECT_EQ(Box_Remove(1, 1), 1);
    EXPECT_EQ(Box_Add(1, D), 1);
    EXPECT_EQ(box(1), (std::vector<double>{double(A), double(C), double(D), -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(Box_GetNumber(0), 0);
    // There are two boxes, 0 and 1, with ten slots each. Any other box or slot reads as empty and
    // refuses writes.
    EXPECT_EQ(Box_Add(2, A), 0);
    EXPECT_EQ(Box_Get(0, 10), -1);
    EXPECT_EQ(Box_Get(2, 0), -1);
    EXPECT_EQ(Box_GetNumber(2), 0);
    EXPECT_EQ(Box_Set(0, 10, A), 0);
    // Unlike Item_Add, Box_Add reports the refusal of a type that is not an item.
    EXPECT_EQ(Box_Add(0, T("phone_belna")), 0);
    EXPECT_EQ(Box_Remove(0, 0), 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Box_Add(0, A), 1);
    EXPECT_EQ(Box_Add(0, A), 0);
    EXPECT_EQ(Box_GetNumber(1), 3);  // box 0 never spills into box 1
}

TEST_F(ItemTest, PhoneListAndCall) {
    const int belna = T("phone_belna");
    EXPECT_EQ(Phone_Add(belna), 1);
    EXPECT_EQ(Phone_Add(T("phone")), 1);
    EXPECT_EQ(Phone_Remove(0), 1);
    EXPECT_EQ(Phone_Get(0), T("phone"));
    EXPECT_EQ(Phone_GetNumber(), 1);
    EXPECT_EQ(Phone_Set(0, T("item_stick")), 0);
    EXPECT_EQ(Phone_CallEvent(belna, PHONE_EVENT_CALL, 9), 0);
    // The contact was removed from the list above, so this also shows that a call works from the
    // type alone. Slot 9 was refused because it was given and is out of range.
    EXPECT_EQ(Phone_CallEvent(belna, PHONE_EVENT_CALL), 1);
    const std::string page = Dialog_Get();
    EXPECT_NE(page.find("{pause}{clear}"), std::string::npos);
    EXPECT_EQ(bw::instance_number(T("phone")), 0);
}

TEST_F(ItemTest, HardBreadIsReplacedInPlace) {
    for (int i = 0; i < 4; ++i) Item_Add(B);
    Item_Add(A);
    Player_SetHp(100);
    const std::string text = use("item_mb", 4);
    // Using hard bread puts item_mb2 into the same slot, so the count stays at 5 and the entries
    // before it do not move. HP goes from 100 to 130.
    EXPECT_EQ(Item_Get(4), T("item_mb2"));
    EXPECT_EQ(Item_GetNumber(), 5);
    EXPECT_EQ(Player_GetHp(), 130);
    EXPECT_NE(text.find("30 HP"), std::string::npos);
    Player_SetHp(120);
    // The amount is named only while HP is below the maximum minus the heal. At 120 the heal
    // reaches the full 150, so the text leaves it out.
    EXPECT_EQ(use("item_mb").find("30 HP"), std::string::npos);  // 120 is not below 150 - 30
    EXPECT_EQ(bw::instance_number(T("item")), 0);
}

TEST_F(ItemTest, HealingItemEffects) {
    // The item sits in slot 1, and "removed" says whether that slot is empty after use. Heals stop
    // at the maximum, as with item_dp at 149. item_trb adds 85 but stops at 140: 54 gives 139, 55
    // gives 140, and a full 150 drops to 140.
    struct Case { const char* type; double hp_before, hp_after; bool removed; };
    const Case cases[] = {
        {"item_mb2", 50, 90, true},    {"item_dp", 10, 150, true},    {"item_dp", 149, 150, true},
        {"item_gt", 100, 140, true},   {"item_oskel", 20, 134, true}, {"item_quill", 100, 150, true},
        {"item_zdj", 50, 85, true},    {"item_pemb2", 10, 102, true}, {"item_trb", 54, 139, true},
        {"item_trb", 55, 140, true},   {"item_trb", 150, 140, true},  {"item_marlo", 60, 138, true},
        {"item_bandage", 100, 110, true}, {"item_pemb", 10, 10, false}, {"item_stick", 10, 10, false},
    };
    for (const Case& c : cases) {
        // Puts the flags back to a known start, so that no case inherits the inventory or HP of
        // the one before it.
        Flag_Custom();
        Player_SetHpMax(150);
        Player_SetHp(c.hp_before);
        // The item in slot 0 is a neighbour that must stay where it is, whether or not the used
        // item is removed.
        Item_Add(A);
        Item_Add(T(c.type));
        use(c.type, 1);
        EXPECT_EQ(Player_GetHp(), c.hp_after) << c.type;
        EXPECT_EQ(Item_Get(1), c.removed ? -1 : T(c.type)) << c.type;
        EXPECT_EQ(Item_Get(0), A) << c.type;
    }
    EXPECT_EQ(bw::instance_number(T("item")), 0);
}

TEST_F(ItemTest, TranquilizerCalmsTheGauge) {
    // Both values differ from the expected results, so a hook that does nothing would fail.
    dravik = 3;
    dravikLV = 2;
    use("item_zdj");
    EXPECT_EQ(dravik, 100);
    EXPECT_EQ(dravikLV, 0);
}

TEST_F(ItemTest, BandageWithoutSlotHealsAndRemovesNothing) {
    Item_Add(T("item_bandage"));
    Player_SetHp(100);
    const std::string text = use("item_bandage");
    EXPECT_EQ(Player_GetHp(), 110);
    // Removal depends on being given a slot, so the carried bandage stays even though its effect
    // was applied.
    EXPECT_EQ(Item_GetNumber(), 1);
    EXPECT_EQ(text, "<item.bandage.use.0>&{define `HP` 10}<item.heal.part>");
}

TEST_F(ItemTest, HealTextDependsOnHpBeforeHealing) {
    EXPECT_EQ(Item_GetTextHeal(10), "&{define `HP` 10}<item.heal.all>");
    Player_SetHp(145);
    // The choice rests on HP at the moment of the call. At 145 a heal of 10 would fill the bar,
    // yet the partial text is used. An item therefore has to fetch this text before it heals.
    // Passing false drops the leading line break.
    EXPECT_EQ(Item_GetTextHeal(10, false), "{define `HP` 10}<item.heal.part>");
    EXPECT_EQ(Item_GetTextEat("面包"), "{define `ITEM` `面包`}<item.eat>");
    EXPECT_EQ(Item_GetTextEquip("X"), "{define `ITEM` `X`}<item.equip>");
}

TEST_F(ItemTest, EquippingSwapsWithTheSlotAndSetsTheBonus) {
    const int stick = T("item_stick"), knife = T("item_toy_knife");
    EXPECT_EQ(Item_GetWeapon(), stick);  // the defaults
    EXPECT_EQ(Item_GetArmor(), T("item_bandage"));
    for (int t : {A, B, knife}) Item_Add(t);
    const std::string text = use("item_toy_knife", 2);
    EXPECT_EQ(text, "{define `ITEM` `<item.toy_knife.name>`}<item.equip>");
    // The old weapon goes into the slot the new one came from, so equipping needs no free slot and
    // loses nothing.
    EXPECT_EQ(Item_Get(2), stick);
    EXPECT_EQ(Item_GetWeapon(), knife);
    EXPECT_EQ(Player_GetAtkItem(), 3);

    // The stick only shows its text when used. It is not equipped, so the knife stays on and the
    // slot keeps the stick.
    EXPECT_EQ(use("item_stick", 2), "<item.stick.use>");
    EXPECT_EQ(Item_GetWeapon(), knife);
    EXPECT_EQ(Item_Get(2), stick);

    Item_Add(T("item_faded_ribbon"));
    use("item_faded_ribbon", 3);
    // Armor follows the same swap: the bandage comes back in slot 3.
    EXPECT_EQ(Item_Get(3), T("item_bandage"));
    EXPECT_EQ(Item_GetArmor(), T("item_faded_ribbon"));
    EXPECT_EQ(Player_GetDefItem(), 3);
}

TEST_F(ItemTest, DropRemovesAnyItemAndNamesIt) {
    // A fixed seed makes the counts below repeatable.
    bw::rng().seed(7);
    std::map<std::string, int> seen;
    for (int i = 0; i < 190; ++i) {
        Item_Add(T("item_stick"));
        const std::string page = use("item_stick", 0, ITEM_EVENT_DROP);
        // Searching backwards from position 0 tests for a prefix. It is an assertion because the
        // next line cuts the page at a marker that has to be there.
        ASSERT_EQ(page.rfind("{define `ITEM` `<item.stick.name>`}<item.drop.", 0), 0u) << page;
        // The rest of the page from the marker onwards is the key, so each wording of the drop
        // text is counted separately.
        ++seen[page.substr(page.find("<item.drop."))];
        ASSERT_EQ(Item_GetNumber(), 0);
    }
    EXPECT_EQ(seen.size(), 5u);
    // In 190 drops about 150 should pick the first text, and the other four share the remaining 40
    // or so. 110 leaves room for chance while still ruling out an even split of 38 each.
    EXPECT_GT(seen["<item.drop.0>"], 110);  // 15 in 19
    Item_Add(A);
    // On use this item turns into another one, but dropping it must empty the slot.
    use("item_mb", 0, ITEM_EVENT_DROP);
    EXPECT_EQ(Item_GetNumber(), 0);
}

TEST_F(ItemTest, InfoOfItemsWithoutInfoShowsNothing) {
    EXPECT_EQ(use("item_mb", -1, ITEM_EVENT_INFO), "");
    EXPECT_NE(use("item_pemb", -1, ITEM_EVENT_INFO).find("{pause}{clear}"), std::string::npos);
    EXPECT_EQ(bw::instance_number(T("item")), 0);
}

// The battle box has no word wrap: every line typed from an item must end inside its frame.
// Widths are the battle font's advances (wide glyphs 35 px, narrow 13 px); the frame leaves
// about 530 px from the star to its inner edge.
TEST_F(ItemTest, UseTextsFitTheBattleBox) {
    // Adds up a line's width from its UTF-8 bytes. Continuation bytes, 0x80 to 0xBF, add nothing,
    // so a three-byte glyph counts once. Two ASCII characters and two wide glyphs give 26 + 70 =
    // 96.
    auto width = [](const std::string& line) {
        int w = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            // Plain char may be signed, which would make bytes from 0x80 up negative and count
            // them as narrow.
            const unsigned char c = static_cast<unsigned char>(line[i]);
            if (c < 0x80) w += 13;
            else if (c >= 0xC0) w += 35;  // a lead byte starts one wide glyph
        }
        return w;
    };
    for (const char* type : {"item_mb", "item_mb2", "item_dp", "item_gt", "item_trb", "item_zdj", "item_oskel",
                             "item_quill", "item_pemb2", "item_marlo"}) {
        // Nearly empty and full health, because the text of a healing item can depend on the HP it
        // finds.
        for (double hp : {1.0, 150.0}) {
            Player_SetHp(hp);
            std::string text = use(type), shown;
            for (size_t i = 0; i < text.size(); ++i) {
                // A cleared page starts a new line, so it becomes a break before the tag itself is
                // skipped with all other tags.
                if (text.compare(i, 7, "{clear}") == 0) shown += '&';
                if (text[i] == '{') i = text.find('}', i);
                else shown += text[i];
                // A tag without a closing brace leaves i at npos. Without this exit the loop's
                // increment would wrap it to 0 and scan the text again forever.
                if (i == std::string::npos) break;
            }
            size_t start = 0;
            while (start <= shown.size()) {
                // The last line has no break after it, so npos is cut down to the text's length.
                // start then passes the end and the loop stops.
                const size_t end = std::min(shown.find('&', start), shown.size());
                const std::string line = shown.substr(start, end - start);
                EXPECT_LE(width(line), 530) << type << ": \"" << line << "\"";
                start = end + 1;
            }
        }
    }
}

// Oskel's one joke line is typed on one line.
TEST_F(ItemTest, OskelJokeIsOneLine) {
    const std::string text = use("item_oskel");
    EXPECT_EQ(text.find('&'), std::string::npos) << text;
    // An empty text would also contain no line break, so this makes sure the joke was really
    // typed.
    EXPECT_NE(text.find("Oskel"), std::string::npos);
}

