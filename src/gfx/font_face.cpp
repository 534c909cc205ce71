// Glyphs from FreeType: the desktop build rasterises faces itself.
#include "gfx/font.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace bw::gfx {

namespace {

FT_Library ft_library() {
    // Started once, on first use. A failed start is remembered as null, so every later load_file()
    // fails with the same message.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

// What tells one opening of a face from another: the file as it stands, the face, the size.
struct FaceKey {
    std::string path;
    long index = 0;
    int px = 0;
    long long size = -1, mtime_ns = -1;
    bool operator==(const FaceKey&) const = default;
};

FaceKey key_of(const std::string& path, long index, int px) {
    FaceKey k{path, index, px};
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        k.size = (long long)st.st_size;
        k.mtime_ns = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    }
    return k;
}

// Faces given up, kept open for the next load of the same one: a restart loads every font again
// and would otherwise parse each file anew in that one frame. A face carries nothing of its last
// use that the next load does not set (the size is part of the key; glyphs are loaded per call).
class FaceShelf {
public:
    static FaceShelf& get() {
        static FaceShelf* s = new FaceShelf;  // never destroyed: fonts may go after static destruction
        return *s;
    }
    void put(FaceKey k, FT_Face f) {
        std::lock_guard<std::mutex> lock(m_);
        if (faces_.size() >= kMax) {
            FT_Done_Face(faces_.front().second);
            faces_.erase(faces_.begin());
        }
        faces_.emplace_back(std::move(k), f);
    }
    FT_Face take(const FaceKey& k) {
        std::lock_guard<std::mutex> lock(m_);
        for (auto it = faces_.begin(); it != faces_.end(); ++it)
            if (it->first == k) {
                FT_Face f = it->second;
                faces_.erase(it);
                return f;
            }
        return nullptr;
    }

private:
    static constexpr size_t kMax = 16;
    std::mutex m_;
    std::vector<std::pair<FaceKey, FT_Face>> faces_;
};

} // namespace

struct Font::FaceHolder {
    FT_Face face = nullptr;
    FaceKey key;
    bool shelve = false;  // fully set up: worth keeping for the next load
    ~FaceHolder() {
        if (!face) return;
        if (shelve) FaceShelf::get().put(std::move(key), face);
        else FT_Done_Face(face);
    }
};

Font::Font() { make_placeholder(); }
// The destructor and the moves are defined here, below FaceHolder, because unique_ptr can only
// delete a complete type.
Font::~Font() = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;

void Font::release_face() { face_.reset(); }

bool Font::load_file(const std::string& path, int px, bool mono, int face_index) {
    make_placeholder();
    error_.clear();
    name_ = path;
    FT_Library lib = ft_library();
    if (!lib) { error_ = "font: FreeType could not start"; return false; }
    if (px <= 0) { error_ = "font: bad pixel size for " + path; return false; }
    auto holder = std::make_unique<FaceHolder>();
    holder->key = key_of(path, std::max(0, face_index), px);
    holder->face = holder->key.size >= 0 ? FaceShelf::get().take(holder->key) : nullptr;
    if (!holder->face) {
        if (FT_New_Face(lib, path.c_str(), FT_Long(std::max(0, face_index)), &holder->face) != 0) {
            holder->face = nullptr;
            error_ = "font: cannot open or read " + path + "; using the placeholder";
            return false;
        }
        if (FT_Set_Pixel_Sizes(holder->face, 0, FT_UInt(px)) != 0) {
            error_ = "font: size " + std::to_string(px) + " not available in " + path + "; using the placeholder";
            return false;
        }
    }
    holder->shelve = holder->key.size >= 0;
    const FT_Size_Metrics& m = holder->face->size->metrics;
    ascent_ = int((m.ascender + 32) >> 6);
    line_h_ = std::max(1, int((m.height + 32) >> 6));
    face_ = std::move(holder);
    kind_ = Kind::face;
    mono_ = mono;
    missing_ = Glyph{};
    missing_.advance = px / 2;
    return true;
}

Glyph Font::render_face(char32_t cp) {
    Glyph g;
    FT_Face face = face_->face;
    FT_Int32 flags = FT_LOAD_RENDER | (mono_ ? (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) : FT_LOAD_DEFAULT);
    // A character the face lacks normally loads as the face's own missing-character glyph;
    // missing_ is for a failed load.
    if (FT_Load_Char(face, FT_ULong(cp), flags) != 0) return missing_;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.advance = int((slot->advance.x + 32) >> 6);
    g.left = ink_after_pen_ ? std::max(0, slot->bitmap_left) : slot->bitmap_left;
    // bitmap_top counts up from the baseline: ascent 12 and bitmap_top 9 put the image 3 rows
    // below the line's top.
    g.top = ascent_ - slot->bitmap_top;
    if (bm.width == 0 || bm.rows == 0) return g;
    g.img = Image(int(bm.width), int(bm.rows), 0);
    for (unsigned y = 0; y < bm.rows; ++y) {
        // pitch is the byte step between rows and can exceed the bytes a row needs, so rows are
        // found through it, not through width.
        const unsigned char* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
        for (unsigned x = 0; x < bm.width; ++x) {
            uint32_t cov;
            // One bit a pixel, highest bit first: x = 10 is bit 0x20 of byte 1.
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) cov = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else cov = row[x];
            if (cov) g.img.px[size_t(y) * bm.width + x] = 0xFFFFFFu | (cov << 24);
        }
    }
    return g;
}

} // namespace bw::gfx
