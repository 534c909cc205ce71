#include <gtest/gtest.h>

#include <vector>

#include "gfx/kept_image.h"

using namespace bw::gfx;

// The pool is shared by the whole process; each case uses a size of its own.
TEST(KeptImage, GivenBackMemoryIsTakenAgainAndClearedOnlyWhenAsked) {
    const uint32_t* first = nullptr;
    {
        KeptImage a(33, 17);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->w, 33);
        EXPECT_EQ(a->h, 17);
        EXPECT_EQ(a->px, std::vector<uint32_t>(33 * 17, 0u));
        a->px.assign(a->px.size(), 0xDEADBEEFu);
        first = a->px.data();
    }
    KeptImage dirty(33, 17, false);
    EXPECT_EQ(dirty->px.data(), first);
    EXPECT_EQ(dirty->at(5, 5), 0xDEADBEEFu);  // whatever the last holder left
    dirty.release();
    EXPECT_FALSE(dirty);
    KeptImage clean(33, 17);
    EXPECT_EQ(clean->px.data(), first);
    EXPECT_EQ(clean->px, std::vector<uint32_t>(33 * 17, 0u));
    // Moving a holder moves the image, not a copy.
    KeptImage moved = std::move(clean);
    EXPECT_FALSE(clean);
    EXPECT_EQ(moved->px.data(), first);
}

TEST(KeptImage, WarmingTouchesASliceAFrameAndThenNoImageIsMadeOnDemand) {
    constexpr int w = 64, h = 48;  // 12 KiB each
    keep_images(w, h, 3);
    int calls = 0;
    while (warm_kept_images(4096) && calls < 100) ++calls;
    EXPECT_GE(calls, 3 * w * h * 4 / 4096 - 1);  // about nine 4 KiB slices for three images
    EXPECT_LE(calls, 3 * w * h * 4 / 4096 + 3);
    EXPECT_EQ(kept_image_count(), 3u);
    {
        KeptImage a(w, h), b(w, h), c(w, h);
        EXPECT_EQ(kept_image_count(), 3u);  // all three came from the pool
        KeptImage d(w, h);
        EXPECT_EQ(kept_image_count(), 4u);  // a fourth had to be made
    }
    EXPECT_FALSE(warm_kept_images(4096));  // nothing left to do
    KeptImage a(w, h), b(w, h), c(w, h), d(w, h);
    EXPECT_EQ(kept_image_count(), 4u);
    keep_images(0, 0, 0);
}
