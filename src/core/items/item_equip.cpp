// Equipment: the toy knife (weapon) and the faded ribbon (armor).
#include "core/item.h"
#include "presentation/lang.h"
#include "runtime/api.h"

class item_toy_knife : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = Lang_GetString("item.toy_knife.name");
    }
    void on_user(int hook) override {
        // The weapon held until now goes into the slot the knife came from, and 3 becomes the
        // attack bonus.
        if (hook == ITEM_EVENT_USE) equip(true, 3);
        else if (hook == ITEM_EVENT_INFO) say(Lang_GetString("item.toy_knife.info"));
        item::on_user(hook);
    }
};

class item_faded_ribbon : public item {
public:
    void on_create() override {
        item::on_create();
        _name = Lang_GetString("item.faded_ribbon.name");
        // The ribbon has a separate short text, which also serves as its serious name; the knife
        // uses one text for all three.
        _name_short = _name_short_serious = Lang_GetString("item.faded_ribbon.name.short");
    }
    void on_user(int hook) override {
        // false selects the armor branch, so the 3 goes to defence.
        if (hook == ITEM_EVENT_USE) equip(false, 3);
        else if (hook == ITEM_EVENT_INFO) say(Lang_GetString("item.faded_ribbon.info"));
        // The slot already holds the old armor here; for a use the base only destroys the
        // instance.
        item::on_user(hook);
    }
};

BW_REGISTER(item_toy_knife, item) {}
BW_REGISTER(item_faded_ribbon, item) {}
