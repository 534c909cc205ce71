// The joke items that carry someone's name.
#include "core/item.h"
#include "core/items/item_common.h"
#include "core/player.h"
#include "presentation/lang.h"
#include "runtime/api.h"

class item_oskel : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = Lang_GetString("item.oskel.name");
    }
    void on_user(int hook) override {
        // One fixed text, with no healed or full ending, so the player's HP does not affect what
        // is shown.
        if (hook == ITEM_EVENT_USE) consume(Lang_GetString("item.oskel.use"), [] { Player_Heal(114); });
        item::on_user(hook);
    }
};

class item_quill : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = Lang_GetString("item.quill.name");
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) {
            // The HP is read before the heal: 74 gives the healed line, while 75 reaches 150 - 75
            // and gives the full one.
            const std::string text = bw_core::heal_text("item.quill", Player_GetHp(), 75);
            consume(text, [] { Player_Heal(75); });
        }
        item::on_user(hook);
    }
};

class item_pemb : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = Lang_GetString("item.pemb.name");
    }
    // No use of its own: the base does nothing.
    void on_user(int hook) override {
        // With no use branch, consume is never called, so using this item leaves it in its slot.
        // Only a drop, handled by the base, takes it out.
        if (hook == ITEM_EVENT_INFO)
            say(Lang_GetString("item.pemb.info"));
        item::on_user(hook);
    }
};

// Shares its name text with item_pemb, so the two look alike by name and differ only by type: this
// one heals 92 and is used up.
class item_pemb2 : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = Lang_GetString("item.pemb.name");
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) consume(Lang_GetString("item.pemb.use"), [] { Player_Heal(92); });
        item::on_user(hook);
    }
};

class item_marlo : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = Lang_GetString("item.marlo.name");
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) {
            // The limit here is 150 - 78, so 71 HP gives the healed line and 72 HP the full one.
            const std::string text = bw_core::heal_text("item.marlo", Player_GetHp(), 78);
            consume(text, [] { Player_Heal(78); });
        }
        item::on_user(hook);
    }
};

// A type is usable as an item only once it is registered with item as parent; Item_IsValid refuses
// it otherwise.
BW_REGISTER(item_oskel, item) {}
BW_REGISTER(item_quill, item) {}
BW_REGISTER(item_pemb, item) {}
BW_REGISTER(item_pemb2, item) {}
BW_REGISTER(item_marlo, item) {}
