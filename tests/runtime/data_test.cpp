/*
 * Checks the runtime's data helpers: the text form of maps, INI parsing, the byte buffer, Base64
 * and the random generator. The usual pattern is to write a value, read it back and compare, with
 * fixed expected texts or bytes beside it, so that a writer and a reader that are wrong in the
 * same way still fail. Rejection tests fill the output with a marker first and then check that a
 * failed parse left it alone. The random tests use fixed seeds apart from one randomize call,
 * whose returned seed is replayed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "runtime/base64.h"
#include "runtime/buffer.h"
#include "runtime/dsmap.h"
#include "runtime/ini.h"
#include "runtime/random.h"

namespace {

using bw::ValueMap;
using bw::value;

// Equal maps whose numbers also agree in sign (0 == -0 would hide a lost sign).
void expect_same(const ValueMap& a, const ValueMap& b) {
    // The loop below stops on a's end alone, so equal sizes are what keep j from running past b.
    // ASSERT leaves just this helper, and the calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        EXPECT_EQ(i->first, j->first);
        EXPECT_EQ(i->second, j->second);
        if (i->second.is_number()) {
            EXPECT_EQ(std::signbit(i->second.num()), std::signbit(j->second.num()));
        }
    }
}

// --- map text form ---

TEST(MapString, RoundTripsTrickyStringsAndNumbersOnOneLine) {
    std::string every_byte;
    for (int c = 0; c < 256; ++c) every_byte += char(c);
    ValueMap m;
    m[0] = "SIN  ";
    m[1] = 25;
    m[2] = -0.0;
    m[3] = 1e300;
    m[4] = 0.1;
    m[5] = -1;
    m[6] = "";
    m[7] = "quote \" backslash \\ colon: comma, brace} {";
    m[8] = "line\nbreak\r\nand\ttab";
    m[9] = std::string("nul\0byte", 8);
    // The explicit length keeps the NUL and what follows it. Built from the bare literal, the
    // string would end after "nul".
    m[10] = "汉字 ✓";
    m[11] = every_byte;
    m[12] = "\\x41 \\n";  // looks like escapes, isn't
    m[13] = std::numeric_limits<double>::denorm_min();
    m[14] = std::numeric_limits<double>::infinity();
    m[-2.5] = "negative key";
    m["text key"] = 1;
    m[""] = "empty key";
    // A string key must stay apart from the number 25, so the text form has to keep the quotes.
    // The is_string check after the round trip depends on it.
    m["25"] = "a string that looks like a number";

    std::string s = bw::map_to_string(m);
    // The map holds raw line breaks and NULs in several values, so their absence here shows that
    // the writer escapes them and the result fits on one line of a text file.
    EXPECT_EQ(s.find('\n'), std::string::npos);
    EXPECT_EQ(s.find('\r'), std::string::npos);
    EXPECT_EQ(s.find('\0'), std::string::npos);

    ValueMap back;
    ASSERT_TRUE(bw::map_from_string(s, back)) << s;
    expect_same(back, m);
    EXPECT_TRUE(back.at(1).is_number());
    EXPECT_TRUE(back.at("25").is_string());
    // Writing the parsed map again gives the same text, so the form is stable and can be compared
    // as a string.
    EXPECT_EQ(bw::map_to_string(back), s);
}

TEST(MapString, KnownFormAndTolerance) {
    ValueMap m;
    m[1] = 25;
    m[0] = "a";
    // Key 1 was inserted first but 0 is written first: the output follows key order, not insertion
    // order.
    EXPECT_EQ(bw::map_to_string(m), "{0:\"a\",1:25}");
    EXPECT_EQ(bw::map_to_string({}), "{}");

    ValueMap back;
    ASSERT_TRUE(bw::map_from_string(" { 0 : \"a\" ,\t1:25 }\r\n", back));
    expect_same(back, m);
    // back still holds two entries from the parse above. Ending up empty shows that a successful
    // parse replaces the map and doesn't merge into it.
    ASSERT_TRUE(bw::map_from_string("{}", back));
    EXPECT_TRUE(back.empty());
}

TEST(MapString, MalformedInputIsRejectedAndLeavesOutAlone) {
    const char* bad[] = {
        "",
        "   ",
        "{",
        "}",
        "[]",
        "{0:1",
        "{0:1,}",
        "{,}",
        "{0}",
        "{0:}",
        "{:1}",
        "{0 1}",
        "{0:1 1:2}",
        "{0:1}{}",
        "{0:1} x",
        "{0:1,0:2}",          // a repeated key
        "{0:-0,0:1}",         // -0 and 0 are one key
        "{0:\"abc}",          // unterminated string
        "{0:\"a\\q\"}",       // unknown escape
        "{0:\"a\\x4\"}",      // short hex escape
        "{0:\"a\\xZZ\"}",
        "{0:\"a\\",
        "{0:\"raw\nbreak\"}", // writer never leaves raw control bytes
        "{0:abc}",
        "{0:12abc}",
        "{0:+1}",
        "{0:0x10}",
        "{0:1e}",
        "{0:--1}",
        "{\"k\":\"v\"\"w\"}",
    };
    for (const char* text : bad) {
        ValueMap out;
        out[7] = "keep";
        EXPECT_FALSE(bw::map_from_string(text, out)) << text;
        ASSERT_EQ(out.size(), 1u) << text;
        EXPECT_EQ(out.at(7), value("keep"));
    }
    // Arbitrary bytes, including a NUL cutting a valid prefix, never pass or crash.
    ValueMap out;
    // The length of 6 passes the NUL and the closing brace on to the parser. A plain C string
    // would end at the NUL and test a different text.
    EXPECT_FALSE(bw::map_from_string(std::string("{0:1\0}", 6), out));
    std::string noise;
    // The multiplier is odd, so the low byte runs through all 256 values before it repeats. The
    // step of 97 then starts the 64-byte slices at varied points of that cycle.
    for (int i = 0; i < 4096; ++i) noise += char((i * 7919 + 13) & 255);
    for (size_t cut = 0; cut < noise.size(); cut += 97)
        EXPECT_FALSE(bw::map_from_string("{" + noise.substr(cut, 64), out));
    EXPECT_TRUE(out.empty());
}

TEST(MapString, KeysOrderNumbersThenStrings) {
    ValueMap m;
    m["b"] = 1;
    m[10] = 1;
    m["a"] = 1;
    m[-1] = 1;
    // NaN compares false with everything, which would break the ordering a map relies on. The keys
    // therefore need a fixed place for it, which is after the numbers and before the strings.
    m[std::nan("")] = 1;
    std::vector<std::string> keys;
    // The leading quote marks string keys, so a string can't pass for a number with the same text
    // in the expected list.
    for (auto& [k, v] : m) keys.push_back(k.is_number() ? bw::format_number(k.num()) : "'" + k.str());
    EXPECT_EQ(keys, (std::vector<std::string>{"-1", "10", "NaN", "'a", "'b"}));
    // -0 and 0 count as one key, so the value stored under -0.0 is found under 0.
    m[-0.0] = 2;
    EXPECT_EQ(m.at(0), value(2));
}

// --- INI ---

TEST(Ini, ParsesTolerantly) {
    bw::ini_file ini;
    ini.parse(
        "\xEF\xBB\xBF"
        "top = 1\r\n"
        "; a comment\r\n"
        "# another\r\n"
        "[info]\r\n"
        "  name   =   Plain words  \r\n"
        "quoted = \"  spaced ; # kept  \"  ; comment after\r\n"
        "single = 'x'\r\n"
        "empty =\r\n"
        "size = 12 ; points\r\n"
        "hash=a#b\r\n"
        "eq = a=b\r\n"
        "Mixed = case\r\n"
        "dup = first\r\n"
        "dup = second\r\n"
        "bad number = 12px\r\n"
        "junk line without equals\r\n"
        " = no key\r\n"
        "open = \"unterminated\r\n"
        "[ font ]\r\n"
        "size=8\r\n"
        "[broken\r\n"
        "lost = 1\r\n"
        "[info]\r\n"
        "later = yes\r\n");

    // An empty section name reaches the keys above the first header. Names match without regard to
    // case, the last duplicate wins, and a second [info] header continues the first, which is how
    // "later" joins "name".
    struct Case {
        const char *section, *key, *expect;
    } cases[] = {
        {"", "top", "1"},
        {"info", "name", "Plain words"},
        {"info", "quoted", "  spaced ; # kept  "},
        {"info", "single", "x"},
        {"info", "empty", ""},
        {"info", "size", "12"},
        {"info", "hash", "a#b"},
        {"info", "eq", "a=b"},
        {"INFO", "mixed", "case"},
        {"info", "dup", "second"},
        {"info", "open", "\"unterminated"},
        {"font", "size", "8"},
        {"info", "later", "yes"},
    };
    for (const auto& c : cases) {
        // Existence is checked apart from the value because "empty" is present with an empty
        // string. Reading it must give "" and not the default.
        EXPECT_TRUE(ini.key_exists(c.section, c.key)) << c.section << "/" << c.key;
        EXPECT_EQ(ini.read_string(c.section, c.key, "DEF"), c.expect) << c.section << "/" << c.key;
    }
    EXPECT_EQ(ini.read_real("info", "size", -1), 12);
    EXPECT_EQ(ini.read_real("font", "size", -1), 8);
    // "12px" isn't cut down to 12: text that isn't wholly a number gives the default. The line
    // itself parses without a warning, which is why it isn't among the five counted below.
    EXPECT_EQ(ini.read_real("info", "bad number", -1), -1);
    EXPECT_EQ(ini.read_real("info", "missing", 3.5), 3.5);
    EXPECT_EQ(ini.read_string("info", "missing", "DEF"), "DEF");
    EXPECT_EQ(ini.read_string("nowhere", "name", "DEF"), "DEF");
    EXPECT_FALSE(ini.key_exists("info", "lost"));
    EXPECT_FALSE(ini.section_exists("broken"));
    EXPECT_TRUE(ini.section_exists("Font"));
    EXPECT_FALSE(ini.section_exists("sprite"));
    // Junk line, empty key, unterminated quote, broken header and the key under it.
    EXPECT_EQ(ini.warnings().size(), 5u);
    for (const auto& w : ini.warnings()) EXPECT_EQ(w.rfind("line ", 0), 0u) << w;
}

TEST(Ini, EmptyAndMissingInputGiveDefaults) {
    bw::ini_file ini;
    ini.parse("[sprite]\nkey=a\n");
    EXPECT_FALSE(ini.load("/nonexistent/dir/info.ini"));
    EXPECT_FALSE(ini.section_exists("sprite"));  // a failed load leaves nothing behind
    EXPECT_EQ(ini.read_real("sprite", "image_number", 1), 1);
    ini.parse("");
    // Empty text doesn't even create the nameless section that holds keys above the first header.
    EXPECT_FALSE(ini.section_exists(""));
    EXPECT_TRUE(ini.warnings().empty());
}

// --- byte buffer ---

TEST(ByteBuffer, WritesLittleEndianAndReadsBack) {
    bw::byte_buffer b;
    b.write_u32(0x12345678);
    b.write_u8(0xAB);
    b.write_s32(-2);
    b.write_f64(0.1);
    // 4 + 1 + 4 + 8 bytes. The first nine are compared literally: the low byte comes first, and -2
    // is stored as FE FF FF FF.
    EXPECT_EQ(b.size(), 17u);
    const std::vector<uint8_t> head{0x78, 0x56, 0x34, 0x12, 0xAB, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::vector<uint8_t>(b.bytes().begin(), b.bytes().begin() + 9), head);

    // Reads and writes share one position, so the buffer has to be rewound before it can be read
    // back.
    b.seek(0);
    EXPECT_EQ(b.read_u32(), 0x12345678u);
    EXPECT_EQ(b.read_u8(), 0xAB);
    EXPECT_EQ(b.read_s32(), -2);
    EXPECT_EQ(b.read_f64(), 0.1);
    EXPECT_FALSE(b.error());
    EXPECT_EQ(b.tell(), b.size());

    // Writing in the middle overwrites; past the old end it grows.
    b.seek(4);
    b.write_u8(1);
    // Four bytes from offset 15 cover 15 to 18. The first two overwrite the old end and the other
    // two grow the buffer from 17 to 19.
    b.seek(15);
    b.write_u32(0xFFFFFFFF);
    EXPECT_EQ(b.size(), 19u);
    b.seek(4);
    EXPECT_EQ(b.read_u8(), 1);
}

TEST(ByteBuffer, ReadsPastTheEndGiveZeroAndFlag) {
    bw::byte_buffer b(std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(b.read_u32(), 0u);  // three bytes can't make four
    EXPECT_TRUE(b.error());
    // A read that comes up short still moves to the end, so the three bytes that were there aren't
    // offered to the next, smaller read.
    EXPECT_EQ(b.tell(), 3u);
    EXPECT_EQ(b.read_u8(), 0);
    // The flag has to be lowered first, or the check after the seek would pass on the earlier
    // failure. A seek past the end stops at the end, here 3, and raises it again.
    b.clear_error();
    b.seek(10);
    EXPECT_TRUE(b.error());
    EXPECT_EQ(b.tell(), 3u);
    b.clear_error();
    b.seek(2);
    EXPECT_EQ(b.read_u8(), 3);
    EXPECT_FALSE(b.error());
    bw::byte_buffer empty;
    EXPECT_EQ(empty.read_f64(), 0);
    EXPECT_TRUE(empty.error());
}

// --- Base64 ---

TEST(Base64, KnownVectorsRoundTrip) {
    struct Case {
        const char *plain, *coded;
    } cases[] = {
        {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bw::base64_encode(std::string_view(c.plain)), c.coded);
        std::vector<uint8_t> out;
        ASSERT_TRUE(bw::base64_decode(c.coded, out)) << c.coded;
        EXPECT_EQ(std::string(out.begin(), out.end()), c.plain);
    }
    std::vector<uint8_t> all;
    // Counting down from 255 makes both special characters appear. The first six bits are 63,
    // which is '/', and the byte 249 at index 6 starts a group with six bits of 62, which is '+'.
    for (int i = 0; i < 256; ++i) all.push_back(uint8_t(255 - i));
    std::string coded = bw::base64_encode(all);
    EXPECT_NE(coded.find('+'), std::string::npos);
    EXPECT_NE(coded.find('/'), std::string::npos);
    std::vector<uint8_t> back;
    ASSERT_TRUE(bw::base64_decode(coded, back));
    EXPECT_EQ(back, all);
}

TEST(Base64, InvalidInputIsRejected) {
    // Besides bad lengths, padding and characters, unused low bits must be zero. "Zg==" is fine
    // because g is 100000, but h is 100001, so "Zh==" leaves a stray bit. "Zm9=" fails likewise,
    // as 9 ends in 01.
    const char* bad[] = {"Z", "Zg=", "Zg", "Zm9", "Zm9v=", "Z===", "====", "Zg==Zg==", "Zm=v",
                         "Zm9v\n", "Zm 9v", "Zm9-", "Zm9_", "Zh==", "Zm9=", "Zm8\xC3\xA9"};
    for (const char* text : bad) {
        std::vector<uint8_t> out{42};
        EXPECT_FALSE(bw::base64_decode(text, out)) << text;
        EXPECT_EQ(out, std::vector<uint8_t>{42}) << text;
    }
}

// --- random ---

TEST(Random, SameSeedSameSequenceOnEveryMachine) {
    // xoshiro256** seeded through splitmix64: these words pin the algorithm itself.
    bw::random_generator g(0);
    const uint64_t first[] = {0x99EC5F36CB75F2B4ull, 0xBF6E1F784956452Aull, 0x1A5F849D4933E6E0ull};
    for (uint64_t want : first) EXPECT_EQ(g.next(), want);

    bw::random_generator a(123456), b(123456), c(123457);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        double x = a.random(1000);
        EXPECT_EQ(x, b.random(1000));
        // Two seeds may agree on a single draw, so the differences are gathered over 100 draws and
        // one is enough.
        differs |= x != c.random(1000);
    }
    EXPECT_TRUE(differs);
    a.seed(99);
    b.seed(99);
    EXPECT_EQ(a.irandom(1000000), b.irandom(1000000));
    EXPECT_EQ(a.seed(), 99u);

    // randomize returns the seed it picked, and seeding another generator with it replays the same
    // sequence.
    uint32_t s = a.randomize();
    b.seed(s);
    EXPECT_EQ(a.next(), b.next());
}

TEST(Random, RangesAreInclusiveWhereSaidAndStayInside) {
    bw::random_generator g(7);
    // The ends may come in either order, and the last case pins that 0.4 becomes 0 and 2.6 becomes
    // 3. With at most five values, 400 draws from a fixed seed leave practically no chance of
    // missing one.
    struct Case {
        double a, b, lo, hi;  // irandom_range(a, b) must cover exactly lo..hi
    } cases[] = {{1, 3, 1, 3}, {3, 1, 1, 3}, {-2, 2, -2, 2}, {5, 5, 5, 5}, {0.4, 2.6, 0, 3}};
    for (const auto& c : cases) {
        std::set<double> seen;
        for (int i = 0; i < 400; ++i) {
            double v = g.irandom_range(c.a, c.b);
            EXPECT_EQ(v, std::floor(v));
            seen.insert(v);
        }
        EXPECT_EQ(*seen.begin(), c.lo) << c.a << ".." << c.b;
        EXPECT_EQ(*seen.rbegin(), c.hi) << c.a << ".." << c.b;
        // The draws are whole numbers, so the right smallest, largest and count together prove
        // there are no gaps: -2 to 2 must give 5 distinct values.
        EXPECT_EQ(seen.size(), size_t(c.hi - c.lo + 1));
    }

    std::set<double> seen;
    for (int i = 0; i < 400; ++i) seen.insert(g.irandom(3));
    EXPECT_EQ(seen, (std::set<double>{0, 1, 2, 3}));
    seen.clear();
    // A negative bound gives the range from it up to 0, both ends included.
    for (int i = 0; i < 400; ++i) seen.insert(g.irandom(-2));
    EXPECT_EQ(seen, (std::set<double>{-2, -1, 0}));
    EXPECT_EQ(g.irandom(0), 0);

    for (int i = 0; i < 2000; ++i) {
        double r = g.random(2);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 2);
        double q = g.random_range(-1, 1);
        EXPECT_GE(q, -1);
        EXPECT_LT(q, 1);
    }

    std::set<int> picked;
    for (int i = 0; i < 200; ++i) picked.insert(g.choose({4, 5, 6}));
    EXPECT_EQ(picked, (std::set<int>{4, 5, 6}));
    // Choosing from nothing gives a zero value instead of reading an element.
    EXPECT_EQ(g.choose(std::span<const int>()), 0);
    EXPECT_EQ(&bw::rng(), &bw::rng());
}

} // namespace
