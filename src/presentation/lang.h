#pragma once
// Localization: the language list, and the strings, sprites and fonts of the loaded language,
// read from "./locale/<folder>/" beside the game. A language is named by id (its place in the
// list) or by folder name wherever one is taken.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/value.h"

extern std::unique_ptr<std::vector<std::string>> _kern_lang_list;
extern std::unique_ptr<std::unordered_map<std::string, std::string>> _kern_lang_string;
// Key to asset id; the module owns these sprites and fonts and deletes them on replace or clear.
extern std::unique_ptr<std::unordered_map<std::string, int>> _kern_lang_sprite;
extern std::unique_ptr<std::unordered_map<std::string, int>> _kern_lang_font;

int Lang_Init();
int Lang_Uninit();
int Lang_LoadList();
int Lang_LoadString(const bw::value& lang);
int Lang_LoadSprite(const bw::value& lang);
int Lang_LoadFont(const bw::value& lang);

int Lang_GetID(const std::string& name);
// The folder name of the language whose strings were loaded last; "" before any.
const std::string& Lang_GetLoaded();
std::string Lang_GetName(double id, const std::string& def = "");
int Lang_GetNumber();
std::string Lang_GetInfo(const bw::value& lang, const std::string& key, const std::string& def = "");
std::string Lang_GetString(const std::string& key, const std::string& def = "");
// The texts under "<prefix>.0", "<prefix>.1", ... up to the first key that is missing.
std::vector<std::string> Lang_GetList(const std::string& prefix);
int Lang_GetSprite(const std::string& key, double def = -1);
int Lang_GetFont(const std::string& key, double def = -1);

int Lang_IsExists(const bw::value& lang);
int Lang_IsStringExists(const std::string& key);
int Lang_IsSpriteExists(const std::string& key);
int Lang_IsFontExists(const std::string& key);

int Lang_ClearList();
int Lang_ClearString();
int Lang_ClearSprite();
int Lang_ClearFont();
int Lang_Custom();

// ---- helpers shared with the tests ----
namespace bw_lang {
// A whole locale file as the parsers see it: "" when missing, lines starting with "//" dropped.
std::string read_text(const std::string& path);
// Parses one string table into `out`. Returns the number of pairs stored; `lone_key` is set when a
// key was left without a text, `open_quote` when the text ends inside quotes.
int parse_strings(const std::string& text, std::unordered_map<std::string, std::string>& out,
                  bool* lone_key = nullptr, bool* open_quote = nullptr);
// `rel` joined to `base` (both relative, '/'-separated) and normalised; false when `rel` is
// absolute or the result climbs out of `base`.
bool confine(const std::string& base, const std::string& rel, std::string& out);
}  // namespace bw_lang
