// The bandage: the default armor, and a small heal when used.
#include "core/item.h"
#include "core/player.h"
#include "presentation/lang.h"
#include "runtime/api.h"

class item_bandage : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = Lang_GetString("item.bandage.name");
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE)
            consume(Lang_GetString("item.bandage.use.0") + Item_GetTextHeal(10), [] { Player_Heal(10); });
        else if (hook == ITEM_EVENT_INFO)
            say(Lang_GetString("item.bandage.info"));
        // Reached for every hook, and the only place a drop is handled. After a use, consume has
        // already emptied the slot; the base then destroys this instance, so its members must not
        // be used afterwards.
        item::on_user(hook);
    }
};

BW_REGISTER(item_bandage, item) {}
