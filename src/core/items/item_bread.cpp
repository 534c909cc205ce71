// The hard bread: the first bite leaves half a loaf in the same slot.
#include "core/fight_globals.h"
#include "core/item.h"
#include "core/items/item_common.h"
#include "core/player.h"
#include "presentation/lang.h"
#include "runtime/api.h"
#include "runtime/named.h"

// Types known here by name (registered in other files or layers above), checked at start-up.
namespace {
const bw::TypeName kItemMb2Type("item_mb2");
}  // namespace

class item_mb : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = Lang_GetString("item.hard_bread.name");
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) {
            const std::string text = bw_core::heal_text("item.hard_bread", Player_GetHp(), 30);
            consume(text, [] { Player_Heal(30); }, kItemMb2Type.id());
        }
        item::on_user(hook);
    }
};

class item_mb2 : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = Lang_GetString("item.half_bread.name");
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) {
            const std::string text = bw_core::heal_text("item.half_bread", Player_GetHp(), 40);
            consume(text, [] { Player_Heal(40); });
        }
        item::on_user(hook);
    }
};

BW_REGISTER(item_mb, item) {}
BW_REGISTER(item_mb2, item) {}
