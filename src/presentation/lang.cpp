/*
 * Loads a language from its folder under locale/ and answers look-ups of texts, sprites and fonts
 * by key. A language's position in the loaded list is its id. The load functions turn an id or
 * name into a folder, read an index there and go through the files it names: texts are parsed into
 * one table, while sprite and font descriptions become runtime assets whose ids are stored by key.
 * The list must therefore be loaded first, and sprites before the fonts built from them. Closing
 * the module deletes those assets but may keep the string table for the next load.
 */
#include "presentation/lang.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/sprite.h"
#include "presentation/console.h"
#include "presentation/pixel_font.h"
#include "runtime/assets.h"
#include "runtime/files.h"
#include "runtime/ini.h"
#include "runtime/scripts.h"

std::unique_ptr<std::vector<std::string>> _kern_lang_list;
std::unique_ptr<std::unordered_map<std::string, std::string>> _kern_lang_string;
// The sprite and font tables hold asset ids by key and own those assets: whoever drops or replaces
// an entry has to delete its asset as well.
std::unique_ptr<std::unordered_map<std::string, int>> _kern_lang_sprite;
std::unique_ptr<std::unordered_map<std::string, int>> _kern_lang_font;

namespace bw_lang {

// An unreadable file gives the same "" as an empty one. Lines that begin with "//" are dropped
// whole, before any quotes are looked at, so this also hits such a line in the middle of a quoted
// text. An indented "//" stays.
std::string read_text(const std::string& path) {
    std::string raw;
    if (!bw::read_file(path, raw)) return "";
    // The byte order mark has to go first: left in, it would hide a "//" on the first line and
    // become part of the first name in a list.
    if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
    std::string out;
    out.reserve(raw.size());
    size_t i = 0;
    while (i < raw.size()) {
        size_t e = raw.find('\n', i);
        e = e == std::string::npos ? raw.size() : e + 1;
        if (raw.compare(i, 2, "//") != 0) out.append(raw, i, e - i);
        i = e;
    }
    return out;
}

// Quoted pieces alternate between key and text, and whatever stands between quotes is ignored.
// From "a" "x" "b" "y" it stores a=x and b=y and returns 2. Pairs are added to what out already
// holds, and a repeated key takes the later text but still counts.
int parse_strings(const std::string& text, std::unordered_map<std::string, std::string>& out, bool* lone_key,
                  bool* open_quote) {
    auto special = [](char c) { return c == '\\' || c == '"' || c == '\t' || c == '\r' || c == '\n'; };
    bool inside = false, want_key = true;
    std::string key, cur;
    int stored = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!inside) {
            // Jumps to the opening quote; the loop's ++i then steps past it to the first character
            // of the piece.
            i = text.find('"', i);
            if (i == std::string::npos) break;
            inside = true;
            continue;
        }
        // The plain run up to the next character that means something, taken whole (a restart
        // reads every table again).
        size_t plain = i;
        while (plain < text.size() && !special(text[plain])) ++plain;
        cur.append(text, i, plain - i);
        i = plain;
        if (i >= text.size()) break;
        const char c = text[i];
        if (c == '\\') {
            if (++i >= text.size()) break;
            // Only \n is translated. Any other escaped character stands for itself, which is how a
            // quote or a backslash gets into a text.
            cur += text[i] == 'n' ? '\n' : text[i];
            continue;
        }
        if (c == '"') {
            inside = false;
            if (want_key) {
                key = std::move(cur);
                want_key = false;
            } else {
                out[key] = std::move(cur);
                ++stored;
                key.clear();
                want_key = true;
            }
            // The string was just moved from, so its content is unspecified until cleared.
            cur.clear();
            continue;
        }
        // Tabs and line ends are not part of a text.
    }
    // Both flags can be set at once: in "a" "x with no closing quote, the key a is still waiting
    // for its text and a quote is open.
    if (lone_key) *lone_key = !want_key;
    if (open_quote) *open_quote = inside;
    return stored;
}

namespace {
// Counts "~" and any name with a colon in second place as absolute, on every platform.
bool is_absolute(const std::string& p) {
    if (p.empty()) return false;
    if (p[0] == '/' || p[0] == '\\' || p[0] == '~') return true;
    return p.size() >= 2 && p[1] == ':';  // a drive letter
}

// Cuts at both kinds of slash and keeps empty parts: "a//b" gives "a", "" and "b". The caller
// skips the empty ones.
std::vector<std::string> split_path(const std::string& p) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : p) {
        if (c == '/' || c == '\\') {
            parts.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(std::move(cur));
    return parts;
}
}  // namespace

// Joins rel to base by text alone, without touching the disk, and resolves "." and "..". With base
// "locale/en", "a/../b.txt" gives "locale/en/b.txt", while "../x" fails. On failure out is left as
// it was.
bool confine(const std::string& base, const std::string& rel, std::string& out) {
    if (is_absolute(rel)) return false;
    std::vector<std::string> stack;
    for (std::string& s : split_path(base))
        if (!s.empty() && s != ".") stack.push_back(std::move(s));
    // The parts of base are the floor: a ".." may undo parts that rel added, but not one of these.
    const size_t floor = stack.size();
    for (std::string& s : split_path(rel)) {
        if (s.empty() || s == ".") continue;
        if (s == "..") {
            if (stack.size() <= floor) return false;
            stack.pop_back();
        } else {
            stack.push_back(std::move(s));
        }
    }
    out.clear();
    for (size_t i = 0; i < stack.size(); ++i) out += (i ? "/" : "") + stack[i];
    return true;
}

}  // namespace bw_lang

namespace {

using bw_lang::confine;
using bw_lang::read_text;

// Makes whichever tables are missing, so look-ups before Lang_Init or after Lang_Uninit find empty
// tables instead of null pointers.
void ensure() {
    if (!_kern_lang_list) _kern_lang_list = std::make_unique<std::vector<std::string>>();
    if (!_kern_lang_string) _kern_lang_string = std::make_unique<std::unordered_map<std::string, std::string>>();
    if (!_kern_lang_sprite) _kern_lang_sprite = std::make_unique<std::unordered_map<std::string, int>>();
    if (!_kern_lang_font) _kern_lang_font = std::make_unique<std::unordered_map<std::string, int>>();
}

void warn(const std::string& what) { Console_OutputLine("Lang: " + what); }

// The folder name of a language given by id or name; false when it is not listed.
bool folder_of(const bw::value& lang, std::string& folder) {
    ensure();
    const std::vector<std::string>& list = *_kern_lang_list;
    if (lang.is_string()) {
        for (const std::string& n : list)
            if (n == lang.str()) {
                folder = n;
                return true;
            }
        return false;
    }
    const double d = lang.num();
    // Written as !(d >= 0) so that NaN fails too. Fractions are refused rather than rounded, and
    // the size test comes before the cast to an index.
    if (!(d >= 0) || d != std::floor(d) || d >= double(list.size())) return false;
    folder = list[size_t(d)];
    return true;
}

std::string trim(const std::string& s) {
    const char* ws = " \t\r\n";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

std::string dir_of(const std::string& path) {
    const size_t k = path.find_last_of('/');
    return k == std::string::npos ? "" : path.substr(0, k);
}

// The existing files an index names, confined to the language folder, in index order.
std::vector<std::string> index_files(const std::string& lang_dir, const std::string& index) {
    // Entries whose file does not exist are passed over without a warning; only those that leave
    // the folder are reported. A file named twice is returned twice.
    std::vector<std::string> files;
    const std::string text = read_text(lang_dir + "/" + index);
    size_t i = 0;
    while (i < text.size()) {
        size_t e = text.find('\n', i);
        if (e == std::string::npos) e = text.size();
        const std::string line = trim(text.substr(i, e - i));
        i = e + 1;
        if (line.empty()) continue;
        std::string path;
        if (!confine(lang_dir, line, path)) {
            warn("skipped \"" + line + "\" in " + lang_dir + "/" + index + ": it leaves the language folder");
            continue;
        }
        if (bw::file_exists(path)) files.push_back(path);
    }
    return files;
}

// Reads an INI description; its skipped lines are reported so a typo does not go unnoticed.
bw::ini_file read_ini(const std::string& path) {
    bw::ini_file ini;
    ini.parse(read_text(path));
    for (const std::string& w : ini.warnings()) warn(path + ": " + w);
    return ini;
}

// A description's file, relative to its own folder; it may leave the language folder (shared
// fonts) but never the game's data root.
bool source_path(const std::string& desc, const std::string& source, std::string& out) {
    // Checked before joining, because behind the folder name confine() would no longer see a
    // leading slash or drive letter. From "locale/en/font/a.ini", the source
    // "../../../fonts/x.ttf" gives "fonts/x.ttf"; one more ".." fails.
    if (!source.empty() && (source[0] == '/' || source[0] == '\\' || (source.size() > 1 && source[1] == ':')))
        return false;
    return confine("", dir_of(desc) + "/" + source, out);
}

// The fallback is for infinity and NaN only; a finite number out of range is clamped, so an
// image_number of 0 becomes 1. Clamping before the cast keeps the conversion to int defined.
int to_int(double d, int lo, int hi, int fallback) {
    if (!std::isfinite(d)) return fallback;
    const double r = std::round(d);
    return r < lo ? lo : r > hi ? hi : int(r);
}

// Background removal keys on the bottom-left pixel's colour; smoothing halves the alpha of
// pixels that touch a removed one, softening the cut-out's stair steps.
void remove_background(bw::gfx::Image& img, bool smooth) {
    if (img.empty()) return;
    // Alpha is masked off here and in the comparison, so a pixel of this colour is removed however
    // transparent it is.
    const uint32_t bg = img.at(0, img.h - 1) & 0xFFFFFFu;
    for (uint32_t& p : img.px)
        if ((p & 0xFFFFFFu) == bg) p = 0;
    if (!smooth) return;
    // Neighbours are read from a copy taken after the removal but before any halving. An alpha of
    // 1 halves to 0, and read in place it would pass for a removed pixel and spread the edge.
    bw::gfx::Image src = img;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            uint32_t& p = img.at(x, y);
            if (!(p >> 24)) continue;
            // Pixels beyond the image border do not count as removed, so art that touches the
            // border keeps its full alpha there. Pixels that were transparent from the start do
            // count.
            const bool edge = (x > 0 && !(src.at(x - 1, y) >> 24)) || (x + 1 < img.w && !(src.at(x + 1, y) >> 24)) ||
                              (y > 0 && !(src.at(x, y - 1) >> 24)) || (y + 1 < img.h && !(src.at(x, y + 1) >> 24));
            // Halved once, however many neighbours are gone: 255 becomes 127.
            if (edge) p = (p & 0xFFFFFFu) | (((p >> 24) / 2) << 24);
        }
}

bool load_sprite_file(const std::string& path, const bw::ini_file& ini, const std::string& key, bw::gfx::Sprite& out) {
    bw::gfx::Image img;
    std::string err;
    if (!bw::gfx::load_png(bw::resolve_read(path), img, &err)) {
        warn("sprite \"" + key + "\": " + (err.empty() ? "cannot read " + path : err));
        return false;
    }
    const int n = to_int(ini.read_real("sprite", "image_number", 1), 1, 4096, 1);
    // Frames lie side by side and the division drops the rest: 100 pixels in 3 frames give 33
    // each, and the last column is unused. More frames than pixels gives 0, caught below.
    const int fw = img.w / n;
    if (fw <= 0 || img.h <= 0) {
        warn("sprite \"" + key + "\": " + path + " is too small for " + std::to_string(n) + " frames");
        return false;
    }
    const bool remove = ini.read_real("sprite", "remove_background", 0) > 0.5;
    const bool smooth = ini.read_real("sprite", "is_smooth", 0) > 0.5;
    // One background colour for the whole strip: the image's bottom-left pixel.
    if (remove) remove_background(img, smooth);
    out = bw::gfx::Sprite{};
    out.name = "locale:" + key;
    out.width = fw;
    out.height = img.h;
    out.xorigin = to_int(ini.read_real("sprite", "origin_x", 0), -100000, 100000, 0);
    out.yorigin = to_int(ini.read_real("sprite", "origin_y", 0), -100000, 100000, 0);
    for (int f = 0; f < n; ++f) {
        bw::gfx::Image fr(fw, img.h);
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < fw; ++x) fr.at(x, y) = img.at(f * fw + x, y);
        out.frames.push_back(std::move(fr));
    }
    // Has to follow the background removal and the copying of frames, since the box depends on
    // their alpha.
    out.compute_bbox_from_alpha();
    return true;
}

// Returns null when no font could be made. For a sprite font, source is the key of a language
// sprite and not a path, so that sprite must already be loaded.
std::shared_ptr<bw::gfx::Font> load_font_desc(const std::string& desc, const bw::ini_file& ini, const std::string& key) {
    const std::string source = ini.read_string("font", "source", "");
    auto font = std::make_shared<bw::gfx::Font>();
    if (ini.read_real("font", "is_sprite", 0) > 0.5) {
        // This also guarantees that at() finds the key and that the asset pointer used below is
        // not null.
        if (!Lang_IsSpriteExists(source)) return nullptr;
        const bw::gfx::Sprite* s = bw::Assets::get().sprite(_kern_lang_sprite->at(source));
        const int first = to_int(ini.read_real("font", "first", 32), 0, 0x10FFFF, 32);
        const bool prop = ini.read_real("font", "is_proportional", 0) > 0.5;
        const int sep = to_int(ini.read_real("font", "separation", 0), -1000, 1000, 0);
        if (!font->load_sprite(*s, ini.read_string("font", "string_map", ""), first, prop, sep)) {
            warn("font \"" + key + "\": " + font->error());
            return nullptr;
        }
        return font;
    }
    std::string path;
    if (!source_path(desc, source, path)) {
        warn("font \"" + key + "\": source \"" + source + "\" leaves the game folder");
        return nullptr;
    }
    // An empty source gets through source_path() as the description's own folder, so it is turned
    // away here, without a warning.
    if (source.empty()) return nullptr;
    // The runtime draws at 72 dpi, so a point is a pixel. "mono" renders without
    // anti-aliasing, which pixel fonts need to stay crisp.
    const int px = to_int(ini.read_real("font", "size", 12), 1, 512, 12);
    const bool mono = ini.read_real("font", "mono", 0) > 0.5;
    // A face named but not there is told: its texts would show as boxes.
    if (!ShippedFont_Load(*font, path, px, mono)) {
        warn("font \"" + key + "\": " + font->error());
        return nullptr;
    }
    return font;
}

}  // namespace

namespace {
std::string g_loaded;  // the folder the string table was last loaded from

// The string table a restart reads again. A table that is exactly one language's files loaded
// into an empty table is kept when the module closes, with the files' texts (hashed) and the
// lines their load told; the next load of the same texts into an empty table takes it back
// instead of parsing them again.
struct StringLoad {
    std::string folder;  // "" when the table is not exactly one load
    // Compared as a whole against the next load, so the order of the files matters as much as
    // their texts: a later file overrides an earlier one.
    std::vector<std::pair<std::string, uint64_t>> files;  // path, hash of the text
    std::vector<std::string> told;
};
// Must be reset wherever the live table stops being exactly one load; Lang_Uninit relies on it.
StringLoad g_clean;  // what the live table is
StringLoad g_kept_load;
std::unique_ptr<std::unordered_map<std::string, std::string>> g_kept_table;
}  // namespace

// Starts with empty tables but leaves the kept load alone, since the next Lang_LoadString may take
// it back. Call Lang_Uninit before running this again: replacing the tables does not delete the
// assets they list.
int Lang_Init() {
    g_clean = StringLoad{};
    _kern_lang_list = std::make_unique<std::vector<std::string>>();
    _kern_lang_string = std::make_unique<std::unordered_map<std::string, std::string>>();
    _kern_lang_sprite = std::make_unique<std::unordered_map<std::string, int>>();
    _kern_lang_font = std::make_unique<std::unordered_map<std::string, int>>();
    return 1;
}

int Lang_Uninit() {
    g_loaded.clear();
    // A table mixed from several loads is not kept; a load kept earlier then stays, and remains
    // valid because it is checked against the file hashes.
    if (!g_clean.folder.empty() && _kern_lang_string) {
        g_kept_load = std::move(g_clean);
        g_kept_table = std::move(_kern_lang_string);
    }
    g_clean = StringLoad{};
    // The clear functions call ensure(), which makes a new string table if the old one was just
    // moved away. The resets below must come after them, or tables would be left behind.
    if (_kern_lang_sprite) Lang_ClearSprite();
    if (_kern_lang_font) Lang_ClearFont();
    _kern_lang_list.reset();
    _kern_lang_string.reset();
    _kern_lang_sprite.reset();
    _kern_lang_font.reset();
    return 1;
}

int Lang_LoadList() {
    ensure();
    _kern_lang_list->clear();
    const std::string text = read_text("locale/list.txt");
    size_t i = 0;
    while (i < text.size()) {
        size_t e = text.find('\n', i);
        if (e == std::string::npos) e = text.size();
        std::string name = text.substr(i, e - i);
        i = e + 1;
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (name.empty()) continue;
        // A language is one folder directly under locale/.
        if (name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) {
            warn("skipped \"" + name + "\" in locale/list.txt: not a folder name");
            continue;
        }
        // A repeated name or one without a folder takes no id. If the list reads en, xx, ja and xx
        // has no folder, ja gets id 1.
        if (Lang_GetID(name) >= 0 || !bw::dir_exists("locale/" + name)) continue;
        _kern_lang_list->push_back(name);
    }
    return _kern_lang_list->empty() ? 0 : 1;
}

const std::string& Lang_GetLoaded() { return g_loaded; }

// Adds to the table without clearing it, so a second language loaded on top replaces the keys both
// have and leaves the rest. Returns 0 only for an unlisted language or a missing index.
int Lang_LoadString(const bw::value& lang) {
    std::string folder;
    if (!folder_of(lang, folder)) return 0;
    const std::string dir = "locale/" + folder;
    if (!bw::file_exists(dir + "/string.txt")) return 0;
    g_loaded = folder;
    StringLoad load;
    load.folder = folder;
    std::vector<std::string> texts;
    for (const std::string& file : index_files(dir, "string.txt")) {
        texts.push_back(read_text(file));
        load.files.emplace_back(file, bw::text_hash(texts.back()));
    }
    // Noted before parsing fills the table; the decision at the end needs the state from before.
    const bool fresh = _kern_lang_string->empty();
    // The files have been read and hashed by now, so an edited text is noticed; what a match saves
    // is the parsing.
    if (fresh && g_kept_table && g_kept_load.folder == folder && g_kept_load.files == load.files) {
        _kern_lang_string = std::move(g_kept_table);
        // The warnings of the first load are repeated, so a restart reports the same problems as a
        // full parse.
        for (const std::string& line : g_kept_load.told) warn(line);
        // The restored table is again exactly one load, so the next Lang_Uninit can keep it once
        // more.
        g_clean = std::move(g_kept_load);
        g_kept_load = StringLoad{};
        return 1;
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& file = load.files[i].first;
        bool lone = false, open = false;
        bw_lang::parse_strings(texts[i], *_kern_lang_string, &lone, &open);
        // The open quote is tested first because an unclosed text sets both flags, and one message
        // per file is enough.
        if (open) load.told.push_back(file + ": a quote is never closed");
        else if (lone) load.told.push_back(file + ": the last key has no text");
        else continue;
        warn(load.told.back());
    }
    // Loading onto existing texts gives a mixture that no single folder could reproduce, so it is
    // marked as not keepable.
    g_clean = fresh ? std::move(load) : StringLoad{};
    return 1;
}

// A description that fails is skipped and the others still load; 1 means that the language and its
// index were found, not that a sprite was added.
int Lang_LoadSprite(const bw::value& lang) {
    std::string folder;
    if (!folder_of(lang, folder)) return 0;
    const std::string dir = "locale/" + folder;
    if (!bw::file_exists(dir + "/sprite.txt")) return 0;
    bw::Assets& assets = bw::Assets::get();
    for (const std::string& desc : index_files(dir, "sprite.txt")) {
        const bw::ini_file ini = read_ini(desc);
        const std::string key = ini.read_string("sprite", "key", "");
        if (key.empty()) continue;
        const std::string source = ini.read_string("sprite", "source", "");
        std::string path;
        if (!source_path(desc, source, path)) {
            warn("sprite \"" + key + "\": source \"" + source + "\" leaves the game folder");
            continue;
        }
        if (source.empty() || !bw::file_exists(path)) continue;
        bw::gfx::Sprite s;
        if (!load_sprite_file(path, ini, key, s)) continue;
        // The old sprite is deleted only after its replacement has loaded, so a broken file leaves
        // the earlier one in use. Ids fetched before a reload should be fetched again.
        auto old = _kern_lang_sprite->find(key);
        if (old != _kern_lang_sprite->end()) assets.delete_sprite(old->second);
        (*_kern_lang_sprite)[key] = assets.add_sprite(std::move(s));
    }
    return 1;
}

int Lang_LoadFont(const bw::value& lang) {
    std::string folder;
    if (!folder_of(lang, folder)) return 0;
    const std::string dir = "locale/" + folder;
    if (!bw::file_exists(dir + "/font.txt")) return 0;
    bw::Assets& assets = bw::Assets::get();
    for (const std::string& desc : index_files(dir, "font.txt")) {
        const bw::ini_file ini = read_ini(desc);
        const std::string key = ini.read_string("font", "key", "");
        if (key.empty()) continue;
        std::shared_ptr<bw::gfx::Font> f = load_font_desc(desc, ini, key);
        // As with sprites, a font that fails to load leaves an earlier one under its key
        // untouched.
        if (!f) continue;
        auto old = _kern_lang_font->find(key);
        if (old != _kern_lang_font->end()) assets.delete_font(old->second);
        (*_kern_lang_font)[key] = assets.add_font(std::move(f), "locale:" + key);
    }
    return 1;
}

int Lang_GetID(const std::string& name) {
    ensure();
    for (size_t i = 0; i < _kern_lang_list->size(); ++i)
        if ((*_kern_lang_list)[i] == name) return int(i);
    return -1;
}

std::string Lang_GetName(double id, const std::string& def) {
    std::string folder;
    return folder_of(bw::value(id), folder) ? folder : def;
}

int Lang_GetNumber() {
    ensure();
    return int(_kern_lang_list->size());
}

// Reads and parses info.ini on every call, so its skipped lines are reported each time too.
// Callers that need a value often should store it.
std::string Lang_GetInfo(const bw::value& lang, const std::string& key, const std::string& def) {
    std::string folder;
    if (!folder_of(lang, folder)) return def;
    const std::string path = "locale/" + folder + "/info.ini";
    if (!bw::file_exists(path)) return def;
    return read_ini(path).read_string("info", key, def);
}

std::string Lang_GetString(const std::string& key, const std::string& def) {
    ensure();
    auto it = _kern_lang_string->find(key);
    // A key stored with an empty text returns that empty text, not def.
    return it == _kern_lang_string->end() ? def : it->second;
}

// Collects prefix.0, prefix.1 and so on up to the first gap: with .0, .1 and .3 present, it
// returns two texts.
std::vector<std::string> Lang_GetList(const std::string& prefix) {
    std::vector<std::string> out;
    for (;;) {
        const std::string key = prefix + "." + std::to_string(out.size());
        if (!Lang_IsStringExists(key)) return out;
        out.push_back(Lang_GetString(key));
    }
}

namespace {
// A default must be -1 or a live asset; anything else would hand the caller a dangling id.
int checked_default(double def, bool live) { return def == -1 || !live ? -1 : int(def); }
// The upper bound keeps the cast to int defined, and NaN fails the first test. Callers put this
// before && so the cast runs only for numbers that pass.
bool is_id(double d) { return d >= 0 && d < 2147483647.0 && d == std::floor(d); }
}  // namespace

// The language's own sprite wins; def is used only when the key is missing or its asset is gone.
int Lang_GetSprite(const std::string& key, double def) {
    const int d = checked_default(def, is_id(def) && bw::Assets::get().sprite(int(def)));
    return Lang_IsSpriteExists(key) ? _kern_lang_sprite->at(key) : d;
}

int Lang_GetFont(const std::string& key, double def) {
    const int d = checked_default(def, is_id(def) && bw::Assets::get().font(int(def)));
    return Lang_IsFontExists(key) ? _kern_lang_font->at(key) : d;
}

int Lang_IsExists(const bw::value& lang) {
    std::string folder;
    return folder_of(lang, folder) ? 1 : 0;
}

int Lang_IsStringExists(const std::string& key) {
    ensure();
    return _kern_lang_string->count(key) ? 1 : 0;
}

int Lang_IsSpriteExists(const std::string& key) {
    ensure();
    auto it = _kern_lang_sprite->find(key);
    // An entry whose asset was deleted elsewhere counts as missing, so look-ups fall back to the
    // default instead of returning a dead id.
    return it != _kern_lang_sprite->end() && bw::Assets::get().sprite(it->second) ? 1 : 0;
}

int Lang_IsFontExists(const std::string& key) {
    ensure();
    auto it = _kern_lang_font->find(key);
    return it != _kern_lang_font->end() && bw::Assets::get().font(it->second) ? 1 : 0;
}

int Lang_ClearList() {
    ensure();
    _kern_lang_list->clear();
    return 1;
}

int Lang_ClearString() {
    ensure();
    // Without this, Lang_Uninit would keep the emptied table as a full load, and the next load of
    // the same files would bring back no texts.
    g_clean = StringLoad{};
    _kern_lang_string->clear();
    return 1;
}

int Lang_ClearSprite() {
    ensure();
    // The assets go before the table is cleared, as their ids are taken from it.
    for (const auto& [key, id] : *_kern_lang_sprite) bw::Assets::get().delete_sprite(id);
    _kern_lang_sprite->clear();
    return 1;
}

int Lang_ClearFont() {
    ensure();
    for (const auto& [key, id] : *_kern_lang_font) bw::Assets::get().delete_font(id);
    _kern_lang_font->clear();
    return 1;
}

int Lang_Custom() { return 1; }

BW_SCRIPT(Lang_Init);
BW_SCRIPT(Lang_Uninit);
BW_SCRIPT(Lang_LoadList);
BW_SCRIPT(Lang_LoadString);
BW_SCRIPT(Lang_LoadSprite);
BW_SCRIPT(Lang_LoadFont);
BW_SCRIPT(Lang_GetID);
BW_SCRIPT(Lang_GetName);
BW_SCRIPT(Lang_GetNumber);
BW_SCRIPT(Lang_GetInfo);
BW_SCRIPT(Lang_GetString);
// Scripts may leave out arguments: a missing default becomes -1 and a missing key the empty text.
BW_SCRIPT_FN(Lang_GetSprite, [](std::span<const bw::value> a) -> bw::value {
    return Lang_GetSprite(a.size() > 0 ? a[0].to_string() : "", a.size() > 1 ? a[1].num() : -1);
});
BW_SCRIPT_FN(Lang_GetFont, [](std::span<const bw::value> a) -> bw::value {
    return Lang_GetFont(a.size() > 0 ? a[0].to_string() : "", a.size() > 1 ? a[1].num() : -1);
});
BW_SCRIPT(Lang_IsExists);
BW_SCRIPT(Lang_IsStringExists);
BW_SCRIPT(Lang_IsSpriteExists);
BW_SCRIPT(Lang_IsFontExists);
BW_SCRIPT(Lang_ClearList);
BW_SCRIPT(Lang_ClearString);
BW_SCRIPT(Lang_ClearSprite);
BW_SCRIPT(Lang_ClearFont);
BW_SCRIPT(Lang_Custom);
