// The texts the game ships: every player-visible word lives in the string tables of the
// language folders, and every shipped language defines the same keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "presentation/lang.h"

namespace fs = std::filesystem;

namespace {

// Set by the build. The tests read the source tree itself, both `src` and `locale`, so they do not
// depend on the folder they are run from.
const fs::path kSource = BW_SOURCE_DIR;

std::string slurp(const fs::path& p) {
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an
    // empty string.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Code points of the scripts and punctuation a Chinese text is written in.
bool is_cjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || c == 0x2026 || c == 0x201C ||
           c == 0x201D || c == 0x25A0;
}

// Decodes UTF-8 by hand and stops at the first matching code point; the text is expected to be
// valid UTF-8.
bool has_cjk(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. The bytes E6 96 87 give 6, then 0x196, then 0x6587, which lies in the
        // first range of `is_cjk`.
        char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
        // The size check stops a sequence cut off at the end of the string from reading past it.
        for (int k = 1; k < n && i + size_t(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
        if (is_cjk(cp)) return true;
        i += size_t(n);
    }
    return false;
}

// The string literals of one C++ source, with their line numbers; comments and character
// literals are skipped, raw strings are read whole.
std::vector<std::pair<int, std::string>> literals(const std::string& src) {
    std::vector<std::pair<int, std::string>> out;
    int line = 1;
    // Every branch leaves `i` on the last character it used up, and the loop's own step moves past
    // it. Comments are tested before quotes, so a quote inside a comment opens nothing.
    for (size_t i = 0; i < src.size(); ++i) {
        const char c = src[i];
        if (c == '\n') ++line;
        else if (src.compare(i, 2, "//") == 0) {
            // `i` lands on the newline, which the loop then steps over, so the line is counted
            // here.
            i = src.find('\n', i);
            if (i == std::string::npos) break;
            ++line;
        } else if (src.compare(i, 2, "/*") == 0) {
            const size_t e = src.find("*/", i + 2);
            for (size_t k = i; k < std::min(e, src.size()); ++k) line += src[k] == '\n';
            if (e == std::string::npos) break;
            i = e + 1;
        } else if (c == '\'') {
            // Skipping the whole character literal keeps `'"'` from opening a string; a backslash
            // takes the next character with it.
            for (++i; i < src.size() && src[i] != '\''; ++i)
                if (src[i] == '\\') ++i;
        } else if (c == 'R' && i + 1 < src.size() && src[i + 1] == '"') {
            const size_t open = src.find('(', i);
            // The text between the quote and the parenthesis is the delimiter: `R"ab(` is closed
            // by `)ab"`. Quotes and backslashes inside therefore need no care.
            const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
            const size_t e = src.find(close, open);
            out.emplace_back(line, src.substr(open + 1, e - open - 1));
            // Lines are counted after the literal is stored, so it is reported at the line where
            // it starts.
            for (size_t k = i; k < e; ++k) line += src[k] == '\n';
            i = e + close.size() - 1;
        } else if (c == '"') {
            std::string lit;
            for (++i; i < src.size() && src[i] != '"'; ++i) {
                // Copies the backslash and lets the next line copy the escaped character, so `\"`
                // does not end the literal. Escapes stay as written in the source.
                if (src[i] == '\\') lit += src[i++];
                lit += src[i];
            }
            out.emplace_back(line, lit);
        }
    }
    return out;
}

TEST(ShippedText, NoChineseTextIsLeftInCode) {
    // The scanner itself sees through comments and finds a literal.
    const auto probe = literals("// \"注释\"\n/* \"注释\" */ char q = '\"'; auto s = \"文字\";");
    ASSERT_EQ(probe.size(), 1u);
    EXPECT_EQ(probe[0].first, 2);
    EXPECT_TRUE(has_cjk(probe[0].second));
    EXPECT_FALSE(has_cjk("* vesk - ATK 1 DEF 1"));

    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(kSource / "src")) {
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        ++files;
        for (const auto& [line, lit] : literals(slurp(e.path())))
            EXPECT_FALSE(has_cjk(lit)) << fs::relative(e.path(), kSource).string() << ":" << line << ": \"" << lit
                                       << "\" belongs in the string tables of locale/";
    }
    // Guards against a pass that comes from having scanned next to nothing.
    EXPECT_GT(files, 50u);
}

// Every key and text of one language folder, read from the files its string.txt lists.
std::unordered_map<std::string, std::string> table_of(const std::string& folder) {
    std::unordered_map<std::string, std::string> out;
    const fs::path dir = kSource / "locale" / folder;
    std::istringstream index(bw_lang::read_text((dir / "string.txt").string()));
    for (std::string rel; std::getline(index, rel);) {
        // `getline` removes only the LF, so an index saved with CR LF would otherwise give paths
        // that do not exist.
        if (!rel.empty() && rel.back() == '\r') rel.pop_back();
        if (rel.empty()) continue;
        const fs::path file = dir / rel;
        EXPECT_TRUE(fs::exists(file)) << folder << "/string.txt lists a missing file: " << rel;
        // All files of the folder go into the same table, so a key may live in a different file in
        // each language.
        bw_lang::parse_strings(bw_lang::read_text(file.string()), out);
    }
    return out;
}

std::vector<std::string> shipped_languages() {
    std::vector<std::string> out;
    std::istringstream list(bw_lang::read_text((kSource / "locale/list.txt").string()));
    for (std::string name; std::getline(list, name);) {
        if (!name.empty() && name.back() == '\r') name.pop_back();
        // A listed name counts only if its folder exists.
        if (!name.empty() && fs::is_directory(kSource / "locale" / name)) out.push_back(name);
    }
    return out;
}

TEST(ShippedText, EveryLanguageHasEveryKey) {
    const std::vector<std::string> langs = shipped_languages();
    // With fewer than two languages there would be nothing to compare.
    ASSERT_GE(langs.size(), 2u);
    std::map<std::string, std::set<std::string>> keys;
    std::set<std::string> all;
    for (const std::string& l : langs) {
        for (const auto& [k, text] : table_of(l)) {
            keys[l].insert(k);
            all.insert(k);
            EXPECT_FALSE(text.empty()) << l << ": \"" << k << "\" has an empty text";
        }
    }
    // Comparing with the union finds gaps in both directions: if one language has a and b and
    // another has b and c, the first is reported for c and the second for a.
    for (const std::string& l : langs)
        for (const std::string& k : all)
            EXPECT_TRUE(keys[l].count(k)) << "\"" << k << "\" is missing from locale/" << l;
}

}  // namespace
