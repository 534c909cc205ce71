/*
 * Checks how sprite text becomes a Sprite with frames, a bounding box and masks. It loads two
 * sample assets, then parses short inline texts that are either slightly wrong or unusable. Small
 * mistakes still succeed with a message, while broken input fails but leaves a one-frame sprite.
 */
#include <gtest/gtest.h>

#include "gfx/sprite_text.h"

using namespace bw::gfx;

TEST(SpriteText, SampleAssetsLoad) {
    Sprite heart;
    std::string err;
    ASSERT_TRUE(load_sprite_text(std::string(BW_SOURCE_DIR) + "/assets/sprites/spr_soul_sample.txt", heart, &err))
        << err;
    // A successful load can still leave warnings here, so the return value alone does not show
    // that the asset parsed without complaint.
    EXPECT_TRUE(err.empty()) << err;
    EXPECT_EQ(heart.name, "spr_soul_sample");
    EXPECT_EQ(heart.width, 16);
    EXPECT_EQ(heart.xorigin, 8);
    ASSERT_EQ(heart.frame_count(), 1);
    EXPECT_EQ(heart.frames[0].at(3, 2), 0xFF0000FFu);
    EXPECT_EQ(heart.frames[0].at(0, 0), 0u);
    // Box from the opaque pixels.
    EXPECT_EQ(heart.bbox_left, 1);
    EXPECT_EQ(heart.bbox_top, 2);
    EXPECT_EQ(heart.bbox_right, 14);
    EXPECT_EQ(heart.bbox_bottom, 13);

    Sprite spark;
    ASSERT_TRUE(load_sprite_text(std::string(BW_SOURCE_DIR) + "/assets/sprites/spr_spark_sample.txt", spark, &err));
    ASSERT_EQ(spark.frame_count(), 2);
    EXPECT_TRUE(spark.precise);
    ASSERT_EQ(spark.masks.size(), 2u);
    EXPECT_EQ(spark.frames[1].at(0, 0), 0xC00080FFu);
    // The pixel at (0, 0) has alpha 0xC0 and still counts as solid in the mask.
    EXPECT_EQ(spark.masks[1][0], 1);
    EXPECT_EQ(spark.masks[1][1], 0);
}

TEST(SpriteText, ExplicitBoxAndLenientRows) {
    Sprite s;
    std::string err;
    ASSERT_TRUE(parse_sprite_text("size 3 2\nbbox 0 0 2 1\ncolour X #0000ff\nframe\nX?\nXXX\n", "t", s, &err));
    EXPECT_EQ(s.bbox_right, 2);
    EXPECT_EQ(s.frames[0].at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(s.frames[0].at(1, 0), 0u);  // unknown character
    EXPECT_EQ(s.frames[0].at(2, 0), 0u);  // short row
    EXPECT_NE(err.find("t:5"), std::string::npos) << err;
    EXPECT_NE(err.find("unknown colour"), std::string::npos) << err;
}

TEST(SpriteText, BrokenFilesGiveSafeSprite) {
    const char* bad[] = {"frame\nXX\n", "size 2 x\n", "size 2 2\ncolour X #00f\n", ""};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        Sprite s;
        std::string err;
        EXPECT_FALSE(parse_sprite_text(text, "b", s, &err));
        EXPECT_FALSE(err.empty());
        ASSERT_EQ(s.frame_count(), 1);
        EXPECT_EQ(s.width, 1);
    }
    Sprite s;
    std::string err;
    EXPECT_FALSE(load_sprite_text("/nonexistent/spr.txt", s, &err));
    // The name comes from the file name without its extension, even when nothing could be read.
    EXPECT_EQ(s.name, "spr");
    EXPECT_EQ(s.frame_count(), 1);
}
