#pragma once
// Collision of instance masks: the sprite's box (or precise pixel mask) under the
// instance's scale and angle. Queries answer an instance id, or kNoone (-4).
#include "runtime/object.h"

namespace bw {

struct Box { double l = 0, t = 0, r = -1, b = -1; };  // axis-aligned, inclusive pixel edges

// The axis-aligned bounds of an instance's mask; an instance without a mask is a point.
Box instance_box(const Instance& i);
bool instance_has_mask(const Instance& i);

bool point_in_instance(const Instance& i, double px, double py);
bool rect_meets_instance(const Instance& i, double x1, double y1, double x2, double y2);
bool line_meets_instance(const Instance& i, double x1, double y1, double x2, double y2);
bool instances_meet(const Instance& a, const Instance& b);

// First live instance of `type` (with descendants) that meets the shape; `notme` is skipped.
int collision_point(double x, double y, int type, const Instance* notme = nullptr);
int collision_rectangle(double x1, double y1, double x2, double y2, int type, const Instance* notme = nullptr);
int collision_line(double x1, double y1, double x2, double y2, int type, const Instance* notme = nullptr);
// `inst` placed at (x, y) against every instance of `type`.
int instance_place(Instance& inst, double x, double y, int type);
bool place_meeting(Instance& inst, double x, double y, int type);

}  // namespace bw
