#include "presentation/typer_fonts.h"

#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <string>

#include "gfx/font.h"
#include "presentation/lang.h"
#include "runtime/assets.h"
#include "presentation/pixel_font.h"

namespace {

// The six faces. Dialog and menus (A, B) are Unifont, the one shipped face that covers Latin and
// CJK as true pixel art. The others have faces of their own, so the texts they are for read
// apart: the boss's narration a brush script (AR PL UKai), the closing title line the same at
// double size, the overworld scene a bitmap Song (WenQuanYi), the system message a monospaced
// Hei (WenQuanYi Zen Hei Mono). Their CJK advances match Unifont's and their leading is set so
// every face keeps Unifont's line pitch (19 px, 32 px for the title), so boxes laid out for one fit all.
// The brush face's letters lean left of the pen; they are kept after it so that a line's first
// letter stays inside the box it is typed at.
struct FontRes { const char* name; const char* file; int face; int px; bool mono; int leading; bool after_pen; };
constexpr FontRes kRes[6] = {
    {"fnt_typer_latin", "fonts/unifont.otf", 0, 16, true, 0, false},         // A: Latin dialog
    {"fnt_typer_wide", "fonts/unifont.otf", 0, 16, true, 3, false},          // B: CJK
    {"fnt_typer_narrate", "fonts/ukai.ttc", 0, 16, false, 1, true},          // C: boss narration in battle
    {"fnt_typer_title", "fonts/ukai.ttc", 0, 32, false, -4, true},           // D: closing title line
    {"fnt_typer_scene", "fonts/wenquanyi_12pt.pcf", 0, 16, true, 1, false},  // E: overworld boss scene
    {"fnt_typer_system", "fonts/wqy-zenhei.ttc", 1, 16, true, -3, false},    // F: system message
};

int resource(int r) {
    bw::Assets& a = bw::Assets::get();
    int id = a.font_id(kRes[r].name);
    if (id >= 0 && a.font(id)) return id;
    // Faces of the same file and size share one font object and so one glyph cache.
    static std::map<std::tuple<std::string, int, int, int>, std::weak_ptr<bw::gfx::Font>> loaded;
    auto key = std::make_tuple(std::string(kRes[r].file), kRes[r].face, kRes[r].px, kRes[r].leading);
    std::shared_ptr<bw::gfx::Font> f = loaded[key].lock();
    if (!f) {
        f = std::make_shared<bw::gfx::Font>();
        ShippedFont_Load(*f, kRes[r].file, kRes[r].px, kRes[r].mono, kRes[r].face);
        f->add_leading(kRes[r].leading);
        if (kRes[r].after_pen) f->keep_ink_after_pen();
        loaded[key] = f;
    }
    return a.add_font(f, kRes[r].name);
}

// The boss's narration in battle, and the localized font key that may give its Latin letters.
constexpr int kSpeechGroup = 3;
const char* const kSpeechFontKey = "typer.speech";

// Which resource each slot of each group uses (A = 0 ... F = 5), and the spacings.
struct GroupDef { int f0, f1; double sx0, sx1, sy; };
constexpr GroupDef kGroups[TYPER_FONT_GROUPS] = {
    {0, 1, 0, 2, 0}, {0, 1, 0, 0, 0}, {1, 1, 0, 3, 4}, {2, 2, 0, 0, 0},
    {3, 3, 0, 0, 0}, {4, 4, 0, 0, 0}, {5, 5, 0, 0, 0},
};

}  // namespace

TyperFontGroup TyperFonts_Group(int group) {
    if (group < 0 || group >= TYPER_FONT_GROUPS) group = 0;
    const GroupDef& d = kGroups[group];
    TyperFontGroup g;
    g.slot[0].font = resource(d.f0);
    // The brush face's Latin letters are no pixel art: a language that writes the boss's speech in
    // them names a pixel face of its own for it, which reads apart from the narration's.
    if (group == kSpeechGroup) g.slot[0].font = Lang_GetFont(kSpeechFontKey, g.slot[0].font);
    g.slot[0].space_x = d.sx0;
    g.slot[1].font = resource(d.f1);
    g.slot[1].space_x = d.sx1;
    g.space_y = d.sy;
    return g;
}

double TyperFonts_SpaceHeight(int font) {
    bw::gfx::Font* f = bw::Assets::get().font(font);
    return f ? f->string_height(" ") : 0;
}

double TyperFonts_SpaceWidth(int font) {
    bw::gfx::Font* f = bw::Assets::get().font(font);
    return f ? f->advance(U' ') : 0;
}
