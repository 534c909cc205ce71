#include "gfx/kept_image.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

namespace bw::gfx {

namespace {

struct Pool {
    std::vector<Image> free;  // images given back, and those being made ready
    int w = 0, h = 0;
    size_t want = 0;          // how many of w x h keep_images asked for
    size_t made = 0;          // how many of w x h there are, held or free
};

// Never destroyed: images held by statics go back to it at exit.
Pool& pool() {
    static Pool& p = *new Pool;
    return p;
}

std::mutex& pool_lock() {
    static std::mutex& m = *new std::mutex;
    return m;
}

bool fits(const Image& img, int w, int h) { return img.px.capacity() >= size_t(w) * size_t(h); }

// The image made to measure; one still being warmed is finished here.
void shape(Image& img, int w, int h) {
    img.w = w;
    img.h = h;
    img.px.resize(size_t(w) * size_t(h));
}

// The work of warm_kept_images, under the pool's lock.
bool warm(size_t bytes) {
    Pool& p = pool();
    const size_t n = size_t(p.w) * size_t(p.h);
    if (n == 0) return false;
    bool pending = false;
    for (Image& img : p.free) {
        if (!fits(img, p.w, p.h) || img.px.size() >= n) continue;
        if (bytes == 0) return true;
        // Growing within the reserved room touches only the new part.
        const size_t more = std::min(n - img.px.size(), std::max<size_t>(bytes / sizeof(uint32_t), 1));
        img.px.resize(img.px.size() + more);
        bytes -= std::min(bytes, more * sizeof(uint32_t));
        if (img.px.size() >= n) { img.w = p.w; img.h = p.h; }
        else pending = true;
    }
    if (p.made >= p.want) return pending;
    // Room for one more, untouched until the slices above reach it.
    Image img;
    img.px.reserve(n);
    p.free.push_back(std::move(img));
    ++p.made;
    return bytes > 0 ? warm(bytes) : true;
}

} // namespace

KeptImage::KeptImage(int w, int h, bool cleared) {
    std::unique_lock lock(pool_lock());
    Pool& p = pool();
    const size_t n = size_t(std::max(w, 0)) * size_t(std::max(h, 0));
    // The smallest free image that fits, ready ones (fully touched) first, and of those alike the
    // one given back last (its memory is the likeliest still in the caches).
    auto best = p.free.rend();
    for (auto it = p.free.rbegin(); it != p.free.rend(); ++it) {
        if (!fits(*it, w, h)) continue;
        if (best == p.free.rend() || (it->px.size() >= n) > (best->px.size() >= n) ||
            ((it->px.size() >= n) == (best->px.size() >= n) && it->px.capacity() < best->px.capacity()))
            best = it;
    }
    if (best != p.free.rend()) {
        img_ = std::move(*best);
        p.free.erase(std::next(best).base());
    } else if (w == p.w && h == p.h) {
        ++p.made;  // it joins the pool when given back
    }
    lock.unlock();
    shape(img_, std::max(w, 0), std::max(h, 0));
    if (cleared) std::fill(img_.px.begin(), img_.px.end(), 0u);
    held_ = true;
}

KeptImage& KeptImage::operator=(KeptImage&& o) noexcept {
    if (this != &o) {
        release();
        img_ = std::move(o.img_);
        held_ = o.held_;
        o.held_ = false;
    }
    return *this;
}

void KeptImage::release() {
    if (!held_) return;
    held_ = false;
    std::lock_guard lock(pool_lock());
    if (img_.px.capacity() > 0) pool().free.push_back(std::move(img_));
    img_ = Image();
}

void keep_images(int w, int h, int count) {
    std::lock_guard lock(pool_lock());
    Pool& p = pool();
    if (p.w != w || p.h != h) p.made = 0;  // images of another size are no longer counted
    p.w = w;
    p.h = h;
    p.want = size_t(std::max(count, 0));
}

bool warm_kept_images(size_t bytes) {
    std::lock_guard lock(pool_lock());
    return warm(bytes);
}

size_t kept_image_count() {
    std::lock_guard lock(pool_lock());
    return pool().made;
}

} // namespace bw::gfx
