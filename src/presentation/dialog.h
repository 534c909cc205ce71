#pragma once
// The dialog queue and the dialog box that shows its pages outside battle.
#include <string>

#include "runtime/object.h"
#include "runtime/value.h"

int Dialog_Init();
int Dialog_Add(const bw::value& page);
std::string Dialog_Get();
int Dialog_IsEmpty();
int Dialog_Clear();
int Dialog_Start();
int Dialog_Uninit();

class ui_dialog : public bw::Instance {
public:
    double _top = 0;
    double _inst = -4;  // the typer showing the current page

    void on_create() override;
    void on_step() override;
    void on_draw() override {}
    void on_draw_gui() override;
    void on_cleanup() override;
};
