#pragma once
// Counts allocations of a screen image's size or more (640 x 480 x 4 bytes) made anywhere in the
// test binary: the effects of a fight are to draw into kept images, never into fresh ones.
namespace alloc_probe {
long screen_allocations();
}
