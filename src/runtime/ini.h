#pragma once
// A tolerant INI reader.
//
//   ; comment            # comment too (only as the first thing on a line)
//   [section]
//   key = value          spaces around key and value are trimmed
//   name = "  kept  "    quotes (" or ') keep spaces, ';' and '#'; text after the closing quote is ignored
//   size = 12 ; note     in an unquoted value, ';' or '#' after a space starts a comment
//
// Section and key names compare without regard to ASCII case. Keys before any section belong
// to the section "". A repeated key keeps its last value; a repeated section adds to the first.
// CRLF endings and a UTF-8 byte-order mark are accepted. Lines that fit none of the forms
// are skipped and noted in warnings(), as are the keys under a malformed section header.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

class ini_file {
public:
    // Reads a file (found as for reading, see files.h); false when it can't be read, which
    // leaves the reader empty.
    bool load(std::string_view path);
    // Parses text held in memory, replacing anything loaded before.
    void parse(std::string_view text);

    bool section_exists(std::string_view section) const;
    bool key_exists(std::string_view section, std::string_view key) const;
    std::string read_string(std::string_view section, std::string_view key, std::string_view def = "") const;
    // The value read as a number; the default when the key is missing or its value isn't a number.
    double read_real(std::string_view section, std::string_view key, double def = 0) const;

    // One line per skipped line: "line N: why".
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    struct nocase_less {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using section_map = std::map<std::string, std::string, nocase_less>;
    std::map<std::string, section_map, nocase_less> sections_;
    std::vector<std::string> warnings_;

    const std::string* find(std::string_view section, std::string_view key) const;
};

} // namespace bw
