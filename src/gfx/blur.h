#pragma once
// Separable blur on RGBA8 images, one call per axis, so a full blur is blur_horizontal into a
// scratch image and blur_vertical back out. Its spread follows `amount`: the kernel's standard
// deviation is `amount` pixels, as a Gaussian's would be (up to about 5; 0 or less copies).
// Each axis is two running-sum box passes, so the cost does not grow with the spread.
// Edges repeat the border pixels; all four channels are blurred alike; flat areas stay flat.
#include "gfx/image.h"

namespace bw::gfx {

void blur_horizontal(const Image& in, Image& out, double amount);
void blur_vertical(const Image& in, Image& out, double amount);
// Both axes: the very bytes of blur_horizontal into a scratch image and blur_vertical back out,
// made in one sweep over a few rows at a time rather than four passes over whole images.
void blur(const Image& in, Image& out, double amount);

} // namespace bw::gfx
