#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "gfx/image.h"

namespace bw::gfx {

bool load_png(const std::string& path, Image& out, std::string* error) {
    out = Image();
    png_image im;
    std::memset(&im, 0, sizeof im);
    im.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&im, path.c_str())) {
        if (error) *error = "png: cannot read " + path + ": " + im.message;
        png_image_free(&im);
        return false;
    }
    im.format = PNG_FORMAT_RGBA;
    if (im.width == 0 || im.height == 0 || im.width > 16384 || im.height > 16384) {
        if (error) *error = "png: unreasonable size in " + path;
        png_image_free(&im);
        return false;
    }
    std::vector<uint8_t> buf(PNG_IMAGE_SIZE(im));
    if (!png_image_finish_read(&im, nullptr, buf.data(), 0, nullptr)) {
        if (error) *error = "png: broken data in " + path + ": " + im.message;
        png_image_free(&im);
        return false;
    }
    Image img(int(im.width), int(im.height));
    for (size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = uint32_t(buf[i * 4]) | uint32_t(buf[i * 4 + 1]) << 8 | uint32_t(buf[i * 4 + 2]) << 16 |
                    uint32_t(buf[i * 4 + 3]) << 24;
    out = std::move(img);
    return true;
}

bool save_png(const std::string& path, const Image& img, std::string* error) {
    if (img.empty() || img.px.size() != size_t(img.w) * size_t(img.h)) {
        if (error) *error = "png: nothing to save to " + path;
        return false;
    }
    std::vector<uint8_t> buf(img.px.size() * 4);
    for (size_t i = 0; i < img.px.size(); ++i) {
        uint32_t p = img.px[i];
        buf[i * 4] = uint8_t(p);
        buf[i * 4 + 1] = uint8_t(p >> 8);
        buf[i * 4 + 2] = uint8_t(p >> 16);
        buf[i * 4 + 3] = uint8_t(p >> 24);
    }
    png_image im;
    std::memset(&im, 0, sizeof im);
    im.version = PNG_IMAGE_VERSION;
    im.width = png_uint_32(img.w);
    im.height = png_uint_32(img.h);
    im.format = PNG_FORMAT_RGBA;
    // Written beside the destination and renamed, so a crash never leaves half a file.
    std::string tmp = path + ".tmp";
    if (!png_image_write_to_file(&im, tmp.c_str(), 0, buf.data(), 0, nullptr)) {
        if (error) *error = "png: cannot write " + path + ": " + im.message;
        std::remove(tmp.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        if (error) *error = "png: cannot replace " + path + ": " + ec.message();
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace bw::gfx
