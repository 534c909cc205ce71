#pragma once
// Small building blocks the attack turns 5 to 7 share, so each timeline row reads as one line:
// boss bones, cannons, masked panels, platforms, tweens by field name, the turn's speech bubble.
#include <functional>
#include <string>

#include "battle/battle_board.h"
#include "battle/battle_turn.h"
#include "boss/effects.h"
#include "boss/plate_purple.h"

namespace turns57 {

// Sine tween of `field` from `from` to `to` (out, or in-out), after `delay` frames.
void tween(const bw::Instance* target, const std::string& field, double from, double to, double frames,
           double delay = 0, bool in_out = false);
// The same from the field's value now, by `change`.
void tween_by(const bw::Instance* target, const std::string& field, double change, double frames, double delay = 0,
              bool in_out = false);

// A white boss bone at (x, y); depth -500 unless given.
vesk_bone* bone(double x, double y, double length = 1, double angle = 0, double depth = -500);
// Every cannon of these turns keeps its beam 25 frames.
void cannon(double x, double y, double angle, double tx, double ty, double ta, double delay, double sx, double sy);
// A masked panel (sprite spr_fk) at depth -100 unless given.
battle_board_fk* panel(double x, double y, double xscale, double yscale, double angle = 0, double depth = -100);
battle_plate_purple* platform(double x, double y, double depth = -10);

// The boss's speech bubble at (420, 100); its pages are joined by {pause}{clear}.
void speech(const std::string& pages);
// The localized pages under "<key>.0", "<key>.1", ... joined the same way.
std::string speech_pages(const std::string& key);

void each_bone(const std::function<void(vesk_bone&)>& f);
void each_panel(const std::function<void(bw::Instance&)>& f);
void destroy_panels();
// True while a speech bubble holds the timeline.
bool bubble_open();
void play(const char* sound);
// Sets the boss's expression (the head's frame).
void head_frame(double frame);

}  // namespace turns57

// What turns 5 to 7 share: a counter that stands still while a speech bubble is open, the end of
// the turn one frame after the timeline sets `ok`, and the three turn hooks. Not a registered
// type: each turn registers with battle_turn as its parent.
class vesk_turn57 : public battle_turn {
public:
    double time = 0;
    double ok = 0;
    double awa = 0;
    double jd = 0;

    void on_create() override;
    void on_step() override;
    void on_user(int hook) override;

    // The actions of the frame in which `time` reaches `frame`.
    virtual void at_frame(int frame) = 0;
    // What runs every counted frame after the timeline's row.
    virtual void every_frame(int) {}

protected:
    virtual void prepare() = 0;              // soul offset and soul type
    virtual void start() = 0;                // board size and speech
    virtual std::string menu_text() const { return ""; }  // "" keeps the menu text
};

// Registers the fields every turn of this group shares, for a turn type T.
template <class T> void turn57_fields(bw::FieldList<T>& f) {
    f.add("time", static_cast<double T::*>(&vesk_turn57::time))
        .add("ok", static_cast<double T::*>(&vesk_turn57::ok))
        .add("awa", static_cast<double T::*>(&vesk_turn57::awa))
        .add("jd", static_cast<double T::*>(&vesk_turn57::jd));
}
