#pragma once
// Items: object types of the item family held in the inventory (8 slots), the weapon and armor
// slots. Using, inspecting or dropping an item runs a user hook on a short-lived instance of its
// type; each hook ends in the base handler, which destroys the instance.
#include <functional>
#include <string>

#include "runtime/object.h"

inline constexpr int ITEM_EVENT_USE = 0;
inline constexpr int ITEM_EVENT_INFO = 1;
inline constexpr int ITEM_EVENT_DROP = 2;

class item : public bw::Instance {
public:
    double _item_slot = -1;
    std::string _name = "Item";
    std::string _name_short = "Item";
    std::string _name_short_serious = "Item";
    double _price_buy = 0;
    double _price_sell = 0;
    std::string _shop_description = "[SHOP& DESC& HERE]";

    void on_draw() override {}
    // Use and info do nothing; drop shows one of the drop lines and removes the item. All three
    // destroy the instance, so every override ends by calling this.
    void on_user(int hook) override;

protected:
    // The pattern every healing item follows: show the text, run the effect, take the item out
    // of its slot (or leave `replace` there), play the heal sound. The caller then runs the base.
    void consume(const std::string& text, const std::function<void()>& effect, double replace = -1);
    // Shows one localized text (info and the like).
    static void say(const std::string& text);
    // Weapons and armor: swap with the current one, set the bonus, play the equip sound.
    void equip(bool weapon, double bonus);
};

bool Item_IsValid(double type);
bool Item_IsSlotValid(double slot);
double Item_Get(double slot);
int Item_Set(double slot, double type);
int Item_Update();
double Item_GetNumber();
int Item_Add(double type);
int Item_Remove(double slot);
std::string Item_GetName(double type);
int Item_CallEvent(double type, double hook, double slot = -1);
int Item_SetWeapon(double type);
int Item_SetArmor(double type);
double Item_GetWeapon();
double Item_GetArmor();
std::string Item_GetTextHeal(double heal, bool line_break = true);
std::string Item_GetTextEat(const std::string& name);
std::string Item_GetTextEquip(const std::string& name);

