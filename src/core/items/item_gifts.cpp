// The joke items that carry someone's name.
#include "core/item.h"
#include "core/items/item_common.h"
#include "core/player.h"
#include "runtime/api.h"

class item_oskel : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = "Oskel";
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) consume("* Oskel在你肚子里讲了个冷笑话。", [] { Player_Heal(114); });
        item::on_user(hook);
    }
};

class item_quill : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = "Quill";
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) {
            const std::string text = "* 你吃掉了Quill。&* 尝起来像蘸过墨水的羽毛笔。&* " +
                                     bw_core::heal_line(Player_GetHp(), 75, "还好，你回复了75 HP。", "幸好，你的HP满了。");
            consume(text, [] { Player_Heal(75); });
        }
        item::on_user(hook);
    }
};

class item_pemb : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = "Pemb";
    }
    // No use of its own: the base does nothing.
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_INFO)
            say("* \"Pemb\" - Good for nothing at all.{pause}{clear}"
                "* Rumour says it made this&  whole framework.&* Best thrown on the ground.");
        item::on_user(hook);
    }
};

class item_pemb2 : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = "Pemb";
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) consume("* 你把Pemb一口吞了。你的HP满了。", [] { Player_Heal(92); });
        item::on_user(hook);
    }
};

class item_marlo : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = "Marlo";
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) {
            const std::string text = "* 你吃掉了Marlo。&* 攻击力涨了十倍，却毫无用处。&* " +
                                     bw_core::heal_line(Player_GetHp(), 78, "你回复了78 HP。", "你的HP满了。");
            consume(text, [] { Player_Heal(78); });
        }
        item::on_user(hook);
    }
};

BW_REGISTER(item_oskel, item) {}
BW_REGISTER(item_quill, item) {}
BW_REGISTER(item_pemb, item) {}
BW_REGISTER(item_pemb2, item) {}
BW_REGISTER(item_marlo, item) {}
