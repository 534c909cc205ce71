#pragma once
// Font groups of the typer: seven groups, each with a slot for codes below 128 and a slot for
// all others, every slot with its own scales and extra spacing.
namespace bw::gfx { class Font; }

inline constexpr int TYPER_FONT_GROUPS = 7;

struct TyperFontSlot {
    int font = -1;  // font asset id, -1 when it could not be loaded
    double scale_x = 1, scale_y = 1, space_x = 0;
};

struct TyperFontGroup {
    TyperFontSlot slot[2];
    double space_y = 0;
};

// The group's table, loading the font files on first use. Groups outside 0..6 give group 0.
TyperFontGroup TyperFonts_Group(int group);
// Height and width of a space in a font asset; 0 when the font does not exist.
double TyperFonts_SpaceHeight(int font);
double TyperFonts_SpaceWidth(int font);
