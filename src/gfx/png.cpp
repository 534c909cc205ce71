#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/output_file.h"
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
    // Set before PNG_IMAGE_SIZE, which depends on it; libpng then converts whatever the file holds
    // to four bytes a pixel.
    im.format = PNG_FORMAT_RGBA;
    // The limits bound the buffer to 16384 x 16384 x 4 bytes, 1 GiB.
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
    // Built by shifts, so the result does not depend on the machine's byte order: bytes 10 20 30
    // FF become 0xFF302010.
    for (size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = uint32_t(buf[i * 4]) | uint32_t(buf[i * 4 + 1]) << 8 | uint32_t(buf[i * 4 + 2]) << 16 |
                    uint32_t(buf[i * 4 + 3]) << 24;
    out = std::move(img);
    return true;
}

namespace {
struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    bw::OutputFile* out = nullptr;
    ~PngWrite() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

void png_put(png_structp png, png_bytep data, size_t n) {
    static_cast<bw::OutputFile*>(png_get_io_ptr(png))->write(data, n);
}
void png_flush_none(png_structp) {}

// libpng requires that an error handler does not return, so this jumps to the setjmp in
// write_rows().
void png_fail(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }
void png_quiet(png_structp, png_const_charp) {}

// The rows of `buf` (`ch` bytes a pixel) into the open file; false when libpng gave up. No local
// is changed after setjmp, so none can be clobbered by its longjmp.
bool write_rows(PngWrite& w, const std::vector<uint8_t>& buf, int width, int height, int ch) {
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_set_write_fn(w.png, w.out, png_put, png_flush_none);
    png_set_IHDR(w.png, w.info, png_uint_32(width), png_uint_32(height), 8,
                 ch == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(w.png, 1);
    png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(w.png, w.info);
    for (int y = 0; y < height; ++y) png_write_row(w.png, &buf[size_t(y) * size_t(width) * size_t(ch)]);
    png_write_end(w.png, nullptr);
    return true;
}
} // namespace

bool save_png(const std::string& path, const Image& img, std::string* error) {
    if (img.empty() || img.px.size() != size_t(img.w) * size_t(img.h)) {
        if (error) *error = "png: nothing to save to " + path;
        return false;
    }
    // An opaque picture (every frame of the game) is written without its alpha channel, and
    // with zlib's fastest level: the same picture, a fraction of the time.
    bool opaque = true;
    for (uint32_t p : img.px) opaque = opaque && (p >> 24) == 255;
    const int ch = opaque ? 3 : 4;
    std::vector<uint8_t> buf(img.px.size() * size_t(ch));
    for (size_t i = 0; i < img.px.size(); ++i) {
        uint32_t p = img.px[i];
        uint8_t* o = &buf[i * size_t(ch)];
        o[0] = uint8_t(p);
        o[1] = uint8_t(p >> 8);
        o[2] = uint8_t(p >> 16);
        if (ch == 4) o[3] = uint8_t(p >> 24);
    }
    // A regular file is written beside the destination and renamed, so a crash never leaves half
    // a file; a device or FIFO is written in place, never replaced.
    bw::OutputFile out;
    std::string why;
    bool ok = out.open(path, &why);
    if (ok) {
        PngWrite w;
        w.out = &out;
        w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
        if (w.png) w.info = png_create_info_struct(w.png);
        ok = w.info && write_rows(w, buf, img.w, img.h, ch);
        if (!ok) why = "the picture could not be encoded";
    }
    if (ok) ok = out.commit(&why);
    else out.abandon();
    if (!ok) {
        if (error) *error = "png: cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

} // namespace bw::gfx
