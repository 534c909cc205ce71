// The hard bread: the first bite leaves half a loaf in the same slot.
#include "core/fight_globals.h"
#include "core/item.h"
#include "core/items/item_common.h"
#include "core/player.h"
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
        _name = _name_short = _name_short_serious = "硬面包";
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) {
            const std::string text = "* 你掰下半块硬面包，塞进嘴里。{sleep 20}&* 又干又硬，嚼得腮帮子发酸。{sleep 20}&* " +
                                     bw_core::heal_line(Player_GetHp(), 30, "你回复了30 HP。", "你的HP满了。");
            consume(text, [] { Player_Heal(30); }, kItemMb2Type.id());
        }
        item::on_user(hook);
    }
};

class item_mb2 : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = "半块面包";
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) {
            const std::string text = "* 你把剩下的半块面包也啃了。&* 还是很硬，不过总算填了肚子。&* " +
                                     bw_core::heal_line(Player_GetHp(), 40, "你回复了40 HP。", "你的HP满了。");
            consume(text, [] { Player_Heal(40); });
        }
        item::on_user(hook);
    }
};

BW_REGISTER(item_mb, item) {}
BW_REGISTER(item_mb2, item) {}
