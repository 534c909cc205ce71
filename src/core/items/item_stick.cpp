// The stick: the default weapon. Using it only talks; it is never re-equipped.
#include "core/item.h"
#include "presentation/lang.h"
#include "runtime/api.h"

class item_stick : public item {
public:
    void on_create() override {
        item::on_create();
        _name = _name_short = _name_short_serious = Lang_GetString("item.stick.name");
    }
    void on_user(int hook) override {
        if (hook == ITEM_EVENT_USE) say(Lang_GetString("item.stick.use"));
        else if (hook == ITEM_EVENT_INFO) say(Lang_GetString("item.stick.info"));
        item::on_user(hook);
    }
};

BW_REGISTER(item_stick, item) {}
