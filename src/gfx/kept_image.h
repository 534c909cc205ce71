#pragma once
// Work images that outlive their holders. Effects that come and go (a blur per camera jolt, a
// mask per panel, a copy of the screen) take a screen-sized image from a pool and give it back
// when they go, so its memory is never handed back to the system and faulted in again (a fresh
// 640x480 image is some 300 page faults, a good part of a frame). The pool is filled ahead of use,
// a slice a frame (warm_kept_images), so not even the first effect of a run pays for its memory.
// One pool serves every thread.
#include <cstddef>

#include "gfx/image.h"

namespace bw::gfx {

class KeptImage {
public:
    KeptImage() = default;
    // A w x h image from the pool. With `cleared` its pixels are 0, else whatever the last holder
    // left (for callers that write every pixel before reading any).
    KeptImage(int w, int h, bool cleared = true);
    ~KeptImage() { release(); }
    KeptImage(KeptImage&& o) noexcept : img_(std::move(o.img_)), held_(o.held_) { o.held_ = false; }
    KeptImage& operator=(KeptImage&& o) noexcept;
    KeptImage(const KeptImage&) = delete;
    KeptImage& operator=(const KeptImage&) = delete;

    explicit operator bool() const { return held_; }
    Image* get() { return held_ ? &img_ : nullptr; }
    Image& operator*() { return img_; }
    Image* operator->() { return &img_; }
    const Image& operator*() const { return img_; }
    const Image* operator->() const { return &img_; }
    void release();  // back to the pool; the holder is empty afterwards

private:
    Image img_;
    bool held_ = false;
};

// The pool is to hold `count` free images of w x h ready before they are asked for.
void keep_images(int w, int h, int count);
// Touches up to `bytes` more of the images keep_images asked for (their first touch is what
// faults); returns false once all of them are ready.
bool warm_kept_images(size_t bytes);
// How many images of the size keep_images names exist, held or free: a count that grows only
// when one was asked for with none free.
size_t kept_image_count();

} // namespace bw::gfx
