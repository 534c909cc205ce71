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
    // Pictures with some transparency keep their alpha; opaque ones (every game frame) are
    // written as RGB, and must read back as the same opaque pixels.
    struct Case {
        const char* name;
        uint32_t alpha_mask;  // or'ed into each pixel
        uint8_t colour_type;  // in the file's header
    } cases[] = {{"mixed alpha", 0, 6}, {"opaque", 0xFF000000u, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image img(37, 23);
        for (size_t i = 0; i < img.px.size(); ++i)
            img.px[i] = (uint32_t(i * 0x01020304u + 0x10u) ^ (uint32_t(i) << 27)) | c.alpha_mask;
        std::string path = tmp("round.png"), err;
        ASSERT_TRUE(save_png(path, img, &err)) << err;
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
        std::ifstream f(path, std::ios::binary);
        char head[26] = {};
        f.read(head, sizeof head);
        EXPECT_EQ(uint8_t(head[25]), c.colour_type);
        Image back;
        ASSERT_TRUE(load_png(path, back, &err)) << err;
        EXPECT_EQ(back.w, 37);
        EXPECT_EQ(back.h, 23);
        EXPECT_EQ(back.px, img.px);
        std::filesystem::remove(path);
    }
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
