#pragma once
// Phone contacts: object types of the phone family in an 8-slot list, twins of the item calls.
#include <string>

#include "runtime/object.h"

inline constexpr int PHONE_EVENT_CALL = 0;

class phone : public bw::Instance {
public:
    double _phone_slot = -1;
    std::string _name = "Phone";

    void on_draw() override {}
    // Calling the base contact does nothing; every contact's call ends here (destroy).
    void on_user(int hook) override;
};

class phone_belna : public phone {
public:
    void on_create() override;
    void on_user(int hook) override;
};

bool Phone_IsValid(double type);
bool Phone_IsSlotValid(double slot);
double Phone_Get(double slot);
int Phone_Set(double slot, double type);
int Phone_Update();
double Phone_GetNumber();
int Phone_Add(double type);
int Phone_Remove(double slot);
std::string Phone_GetName(double type);
int Phone_CallEvent(double type, double hook, double slot = -1);
