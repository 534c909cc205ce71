// Bakes the glyphs the game can show into one file per font, for builds without FreeType.
//   bw_bake_glyphs FONT_DIR OUT_DIR LOCALE_DIR TEXT_DIR...
// Faces: Unifont at 16 px (every character it has), the other faces the game loads, each locale font description;
// characters for all but the first: every one found in the text folders, ASCII and Latin-1.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/glyph_atlas.h"

namespace fs = std::filesystem;

namespace {

struct FaceSpec {
    std::string file;
    int face;
    int px;
    bool mono;
    bool whole;  // every character of the face, not only the game's
    // whole is left out of the ordering, so specs that differ only in it count as equal and the
    // set keeps the first. main fills in its own list before the locale faces, so a locale entry
    // for Unifont at 16 px cannot replace the one that bakes the whole face.
    bool operator<(const FaceSpec& o) const {
        return std::tie(file, face, px, mono) < std::tie(o.file, o.face, o.px, o.mono);
    }
};

// Gives an empty string when the file cannot be opened.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string trim(std::string s) {
    const char* ws = " \t\r\n";
    // On a string of only whitespace this erases everything. The next line then gets npos, which
    // plus one wraps to 0, and erasing from 0 in an empty string is valid.
    s.erase(0, s.find_first_not_of(ws));
    s.erase(s.find_last_not_of(ws) + 1);
    return s;
}

// [font] descriptions of the locale folder: source, size, mono.
void add_locale_faces(const fs::path& locale, std::set<FaceSpec>& faces) {
    std::error_code ec;
    // With the error code, a folder that cannot be opened yields an empty walk instead of an
    // exception.
    for (const auto& e : fs::recursive_directory_iterator(locale, ec)) {
        if (e.path().extension() != ".ini" || e.path().parent_path().filename() != "font") continue;
        std::map<std::string, std::string> kv;
        std::istringstream in(read_all(e.path()));
        for (std::string line; std::getline(in, line);) {
            auto eq = line.find('=');
            // Drops section headers, blank lines and comments, including indented ones.
            if (eq == std::string::npos || trim(line).rfind(';', 0) == 0) continue;
            kv[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
        }
        // A missing key reads as an empty string here, because operator[] inserts it.
        if (kv["source"].empty() || kv["is_sprite"] == "1") continue;
        // Looks with count first so that a missing size means 12 and not 0.
        const int px = kv.count("size") ? std::atoi(kv["size"].c_str()) : 12;
        // Only the file name of source is kept, since main looks for it directly in FONT_DIR. A
        // missing mono parses as 0 and gives false.
        faces.insert({fs::path(kv["source"]).filename().string(), 0, px, std::atof(kv["mono"].c_str()) > 0.5, false});
    }
}

void add_text_chars(const fs::path& dir, std::set<char32_t>& cps) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".txt" && ext != ".ini" && ext != ".cpp" && ext != ".h")) continue;
        const std::string text = read_all(e.path());
        // utf8_next moves i forward itself, so the loop has no increment.
        for (size_t i = 0; i < text.size();) cps.insert(bw::gfx::utf8_next(text, i));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bw_bake_glyphs FONT_DIR OUT_DIR LOCALE_DIR TEXT_DIR...\n");
        return 2;
    }
    const fs::path font_dir = argv[1], out_dir = argv[2];
    // The faces the game loads by name (typer font groups, title pages, battle buttons).
    std::set<FaceSpec> specs = {{"unifont.otf", 0, 16, true, true},       {"unifont.otf", 0, 32, true, false},
                                {"ukai.ttc", 0, 16, false, false},        {"ukai.ttc", 0, 32, false, false},
                                {"wenquanyi_12pt.pcf", 0, 16, true, false}, {"wqy-zenhei.ttc", 1, 16, true, false},
                                {"wenquanyi_9pt.pcf", 0, 12, true, false}};
    add_locale_faces(argv[3], specs);
    std::set<char32_t> text;
    // Starts at 3, so the locale folder is also read as text and TEXT_DIR may be left out.
    for (int i = 3; i < argc; ++i) add_text_chars(argv[i], text);
    for (char32_t c = 0x20; c < 0x7F; ++c) text.insert(c);
    for (char32_t c = 0xA0; c <= 0xFF; ++c) text.insert(c);
    text.insert(0xFFFD);

    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0) return 1;
    std::map<std::string, std::vector<bw::gfx::BakedFace>> files;
    for (const FaceSpec& s : specs) {
        const std::string path = (font_dir / s.file).string();
        bw::gfx::Font font;
        FT_Face face;
        // The file is opened twice: Font renders the glyphs, while the FreeType face only tells
        // which characters exist. A failure ends the run before any output is written.
        if (!font.load_file(path, s.px, s.mono, s.face) || FT_New_Face(lib, path.c_str(), s.face, &face) != 0) {
            std::fprintf(stderr, "bw_bake_glyphs: %s\n", font.error().c_str());
            return 1;
        }
        bw::gfx::BakedFace b;
        b.face = s.face;
        b.px = s.px;
        b.mono = s.mono;
        b.ascent = font.ascent();
        b.line_height = font.line_height();
        b.notdef = font.glyph(0x10FFFE);  // a noncharacter: no face maps it
        auto add = [&](char32_t cp) { b.glyphs.emplace(cp, font.glyph(cp)); };
        if (s.whole) {
            FT_UInt index;
            // FreeType sets index to 0 once the character map has no further entry.
            for (FT_ULong cp = FT_Get_First_Char(face, &index); index != 0; cp = FT_Get_Next_Char(face, cp, &index))
                add(char32_t(cp));
        } else {
            // Characters the face lacks are not stored; notdef is baked once for them.
            for (char32_t cp : text)
                if (FT_Get_Char_Index(face, cp) != 0) add(cp);
        }
        FT_Done_Face(face);
        // Sizes of the same font share one output file, such as unifont.otf at 16 and 32 px.
        files[s.file].push_back(std::move(b));
    }
    FT_Done_FreeType(lib);

    std::error_code ec;
    fs::create_directories(out_dir, ec);
    for (const auto& [file, faces] : files) {
        const std::string bytes = bw::gfx::write_glyph_atlas(faces);
        // The atlas takes the font's own file name, extension included, so OUT_DIR must not be
        // FONT_DIR.
        const fs::path out = out_dir / file, tmp = out_dir / (file + ".tmp");
        {
            // Written under a temporary name in its own block, so the stream is closed before the
            // rename and a failed write leaves the final name untouched.
            std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
            o.write(bytes.data(), std::streamsize(bytes.size()));
            if (!o) return 1;
        }
        fs::rename(tmp, out, ec);
        if (ec) return 1;
    }
    return 0;
}
