#pragma once
// Separable Gaussian blur on RGBA8 images, one pass per axis, so a full blur is
// blur_horizontal into a scratch image and blur_vertical back out.
// The spread follows `amount`: sigma = amount pixels (0 or less copies the image).
// Edges repeat the border pixels; all four channels are blurred alike.
#include "gfx/image.h"

namespace bw::gfx {

void blur_horizontal(const Image& in, Image& out, double amount);
void blur_vertical(const Image& in, Image& out, double amount);

} // namespace bw::gfx
