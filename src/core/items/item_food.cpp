// Food found in the ruins: the egg pie, the canned meat, the rabbit bun and the tranquilizer.
#include "core/fight_globals.h"
#include "core/item.h"
#include "core/items/item_common.h"
#include "core/player.h"
#include "runtime/api.h"

class item_dp : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = "发霉的蛋派";
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) {
            // Not a heal: whatever HP was, the pie sets it.
            consume("* 你吃下了发霉的蛋派。{sleep 20}&* {speed 5}......{speed 2}&* {color `red`}关于Belna的回忆再也回不来了。",
                    [] { Player_SetHp(150); });
        }
        item::on_user(hook);
    }
};

class item_gt : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = "能量罐头";
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) {
            const std::string text = "* 你撬开了能量罐头。&* 里面是生的咸肉，咸得发苦。&* " +
                                     bw_core::heal_line(Player_GetHp(), 40, "你回复了40 HP。", "你的HP满了。");
            consume(text, [] { Player_Heal(40); });
        }
        item::on_user(hook);
    }
};

class item_trb : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = "兔肉包";
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) {
            // The text tells the same story either way; only the effect tells the truth.
            consume("* 你吃下了兔肉包，回复了95 HP。&* ......这味道，难以形容地恐怖。&* 你失去了10 HP。", [] {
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
        _name = _name_short = _name_short_serious = "镇定剂";
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) {
            consume("* 你吞下了一片镇定剂。&* 心跳慢慢平稳下来，你冷静了。", [] {
                Player_Heal(35);
                dravikLV = 0;
                dravik = 100;
            });
        }
        item::on_user(hook);
    }
};

BW_REGISTER(item_dp, item) {}
BW_REGISTER(item_gt, item) {}
BW_REGISTER(item_trb, item) {}
BW_REGISTER(item_zdj, item) {}
