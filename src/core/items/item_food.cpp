// Food found in the ruins: the egg pie, the canned meat, the rabbit bun and the tranquilizer.
#include "core/fight_globals.h"
#include "core/item.h"
#include "core/items/item_common.h"
#include "core/player.h"
#include "presentation/lang.h"
#include "runtime/api.h"

class item_dp : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = Lang_GetString("item.egg_pie.name");
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) {
            // Not a heal: whatever HP was, the pie sets it.
            consume(Lang_GetString("item.egg_pie.use"),
                    [] { Player_SetHp(150); });
        }
        item::on_user(hook);
    }
};

class item_gt : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = Lang_GetString("item.canned_meat.name");
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) {
            // Built before consume because the choice of last line needs the HP from before the
            // heal. The limit is 150 - 40: 109 HP gives the healed line, 110 HP the full one.
            const std::string text = bw_core::heal_text("item.canned_meat", Player_GetHp(), 40);
            consume(text, [] { Player_Heal(40); });
        }
        item::on_user(hook);
    }
};

class item_trb : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = Lang_GetString("item.rabbit_bun.name");
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) {
            // The text tells the same story either way; only the effect tells the truth.
            consume(Lang_GetString("item.rabbit_bun.use"), [] {
                // Both branches meet at 140, since 55 + 85 = 140. A player at 54 HP is healed by
                // 85 to 139, while one at 55 or more is set to 140 outright, which lowers somebody
                // standing at 150.
                if (Player_GetHp() < 55) Player_Heal(85);
                else Player_SetHp(140);
            });
        }
        item::on_user(hook);
    }
};

class item_zdj : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = Lang_GetString("item.sedative.name");
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) {
            consume(Lang_GetString("item.sedative.use"), [] {
                Player_Heal(35);
                // These two are globals shared with the fight code, not fields of the item. Both
                // are set to fixed values rather than adjusted, so a second dose leaves them as
                // they are and adds only its heal.
                dravikLV = 0;
                dravik = 100;
            });
        }
        item::on_user(hook);
    }
};

// The parent given here makes item the root ancestor, which Item_IsValid requires before a type
// may enter a slot.
BW_REGISTER(item_dp, item) {}
BW_REGISTER(item_gt, item) {}
BW_REGISTER(item_trb, item) {}
BW_REGISTER(item_zdj, item) {}
