/*
 * Turns INI text into nested sorted maps, section to key to value, and answers lookups from them.
 * load fetches the text with read_file and hands it to parse, which throws away the previous
 * contents, walks the text line by line and notes what it can't place. Values are stored as text;
 * read_real converts them at each call. The lookups share find, so they all see the same
 * case-blind matching.
 */
#include "runtime/ini.h"

#include "runtime/files.h"

namespace bw {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// '\n' is absent because parse has already split on it; '\r' is here so that trimming drops the
// end of a CRLF line.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Value text after the '=': quotes kept literally, else cut at a comment after a blank.
std::string_view parse_value(std::string_view raw, bool& unterminated) {
    unterminated = false;
    std::string_view v = trim(raw);
    if (!v.empty() && (v.front() == '"' || v.front() == '\'')) {
        // The closing quote must be the same character as the opening one, so "it's" in double
        // quotes keeps its apostrophe.
        size_t close = v.find(v.front(), 1);
        if (close != std::string_view::npos) return v.substr(1, close - 1);
        unterminated = true;
        return v;
    }
    // Starts at 1 because each test looks at the character before. "12 ; note" is cut at index 3
    // and trimmed to "12", while "a;b" stays whole.
    for (size_t i = 1; i < v.size(); ++i)
        if ((v[i] == ';' || v[i] == '#') && blank(v[i - 1])) return trim(v.substr(0, i));
    return v;
}

} // namespace

bool ini_file::nocase_less::operator()(const std::string& a, const std::string& b) const {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = lower(a[i]), y = lower(b[i]);
        // Compared as unsigned, so bytes above 127 sort after ASCII whatever the sign of char.
        if (x != y) return (unsigned char)x < (unsigned char)y;
    }
    return a.size() < b.size();
}

bool ini_file::load(std::string_view path) {
    std::string text;
    if (!read_file(path, text)) {
        parse("");
        return false;
    }
    parse(text);
    return true;
}

void ini_file::parse(std::string_view text) {
    sections_.clear();
    warnings_.clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    // Map nodes don't move on insertion, so this pointer stays good while later sections are
    // added.
    section_map* current = &sections_[""];
    size_t line_no = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++line_no;
        auto warn = [&](const char* why) { warnings_.push_back("line " + std::to_string(line_no) + ": " + why); };

        line = trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            std::string_view name = close == std::string_view::npos ? std::string_view() : trim(line.substr(1, close - 1));
            if (close == std::string_view::npos || name.empty()) {
                warn("malformed section header; its keys are skipped");
                // Null marks the keys that follow as homeless until the next good header.
                current = nullptr;
            } else {
                // A name seen before, in any ASCII case, gives the existing section, which is how
                // repeated sections merge.
                current = &sections_[std::string(name)];
            }
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            warn("no '=' in line");
            continue;
        }
        std::string_view key = trim(line.substr(0, eq));
        if (key.empty()) {
            warn("empty key");
            continue;
        }
        if (!current) {
            warn("key under a malformed section header");
            continue;
        }
        bool unterminated = false;
        std::string_view value = parse_value(line.substr(eq + 1), unterminated);
        if (unterminated) warn("unterminated quote; value kept as written");
        (*current)[std::string(key)] = std::string(value);
    }
    // The implicit "" section only counts when it holds keys.
    auto top = sections_.find("");
    if (top != sections_.end() && top->second.empty()) sections_.erase(top);
}

const std::string* ini_file::find(std::string_view section, std::string_view key) const {
    auto s = sections_.find(std::string(section));
    if (s == sections_.end()) return nullptr;
    auto k = s->second.find(std::string(key));
    return k == s->second.end() ? nullptr : &k->second;
}

bool ini_file::section_exists(std::string_view section) const {
    return sections_.count(std::string(section)) != 0;
}

bool ini_file::key_exists(std::string_view section, std::string_view key) const {
    return find(section, key) != nullptr;
}

std::string ini_file::read_string(std::string_view section, std::string_view key, std::string_view def) const {
    const std::string* v = find(section, key);
    return v ? *v : std::string(def);
}

double ini_file::read_real(std::string_view section, std::string_view key, double def) const {
    const std::string* v = find(section, key);
    double d = 0;
    // Quoted values keep their spaces, so they are trimmed again here: " 5 " in quotes reads as 5.
    return (v && text_to_real(trim(*v), d)) ? d : def;
}

} // namespace bw
