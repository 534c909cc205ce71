#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gfx/image.h"

using namespace bw::gfx;

namespace {
std::string tmp(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("bw_gfx_") + name)).string();
}
} // namespace

TEST(Png, RoundTripKeepsEveryByte) {
    Image img(5, 3);
    for (size_t i = 0; i < img.px.size(); ++i) img.px[i] = uint32_t(i * 0x01020304u + 0x10u) ^ (uint32_t(i) << 27);
    std::string path = tmp("round.png"), err;
    ASSERT_TRUE(save_png(path, img, &err)) << err;
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    Image back;
    ASSERT_TRUE(load_png(path, back, &err)) << err;
    EXPECT_EQ(back.w, 5);
    EXPECT_EQ(back.h, 3);
    EXPECT_EQ(back.px, img.px);
    std::filesystem::remove(path);
}

TEST(Png, MissingAndCorruptFilesFailCleanly) {
    Image out(2, 2, 7);
    std::string err;
    EXPECT_FALSE(load_png(tmp("nope.png"), out, &err));
    EXPECT_TRUE(out.empty());
    EXPECT_NE(err.find("nope.png"), std::string::npos);

    // A valid header followed by garbage, and a truncated real file.
    std::string bad = tmp("bad.png");
    {
        std::ofstream f(bad, std::ios::binary);
        f << "\x89PNG\r\n\x1a\n" << std::string(64, '\x5a');
    }
    err.clear();
    EXPECT_FALSE(load_png(bad, out, &err));
    EXPECT_FALSE(err.empty());

    Image img(40, 40, 0xFF123456u);
    ASSERT_TRUE(save_png(bad, img));
    std::filesystem::resize_file(bad, std::filesystem::file_size(bad) / 2);
    EXPECT_FALSE(load_png(bad, out, &err));
    EXPECT_TRUE(out.empty());
    std::filesystem::remove(bad);

    EXPECT_FALSE(save_png(tmp("empty.png"), Image(), &err));
    EXPECT_FALSE(save_png("/nonexistent-dir/x.png", img, &err));
}
