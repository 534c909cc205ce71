// Replay files: what is written reads back the same, and every kind of damaged, foreign or
// hostile file is refused with a reason instead of being played.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/demo.h"
#include "core/replay.h"
#include "runtime/base64.h"
#include "runtime/buffer.h"
#include "support.h"

namespace {

// A practice run of turn 3: three recorded frames of the seven inputs.
Replay sample() {
    Replay r;
    // The values differ from each other, so a field decoded into the wrong place shows up in the
    // round-trip test. `frames` is 630 although the demo below holds three records: the two counts
    // are kept apart.
    r.entry = 3;
    r.difficulty = 1;
    r.start_frame = 141;
    r.result = "broken";
    r.frames = 630;
    r.hits = 12;
    r.kr_lost = 4.5;
    bw::byte_buffer records;
    for (int f = 0; f < 3; ++f) {
        // Each record is one leading byte and then one byte per input, so eight bytes for the
        // seven inputs. The input values run through 0 to 3: frame 0 gets 0,1,2,3,0,1,2 and frame
        // 2 gets 2,3,0,1,2,3,0.
        records.write_u8(60);
        for (size_t i = 0; i < Replay_Inputs().size(); ++i) records.write_u8(uint8_t((f + i) % 4));
    }
    // The count of 3 must match the records written above; the damaged-demo cases rely on it to
    // make the count and the bytes disagree.
    r.demo = Demo_Pack(12345, Replay_Inputs(), 3, records);
    return r;
}

// The encoded sample with its line starting `key ` replaced (or removed when `line` is empty).
std::string with_line(const std::string& key, const std::string& line) {
    std::string text = Replay_Encode(sample()), out;
    size_t at = 0;
    // Walks the text line by line. Each line, the last included, must end in a newline, because
    // the step to the next line is taken from the position of that newline.
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string l = text.substr(at, end - at);
        // `rfind` from position 0 tests only the start of the line. The space after the key keeps
        // it from matching a longer key that begins with the same letters.
        if (l.rfind(key + " ", 0) == 0) {
            if (!line.empty()) out += line + "\n";
        } else {
            out += l + "\n";
        }
        at = end + 1;
    }
    return out;
}

// The sample whose demo bytes were changed by `edit`, with a matching checksum, so the checks
// behind the checksum are reached.
std::string with_demo(void (*edit)(std::vector<uint8_t>&)) {
    // `edit` is a plain function pointer, so only lambdas without captures can be passed. Encoding
    // happens after the edit, which is what gives the changed bytes a checksum of their own.
    Replay r = sample();
    edit(r.demo);
    return Replay_Encode(r);
}

}  // namespace

// The standard CRC-32 check values, so replays written before and after any change to the sum agree.
TEST(ReplayFile, ChecksumIsTheStandardCrc32) {
    // The check string is all ASCII, so the run over the 256 byte values further down adds the
    // bytes from 0x80 up, where a mix-up of signed and unsigned would show. Empty input sums to 0
    // because the starting value and the final inversion cancel out.
    const std::string check = "123456789";
    EXPECT_EQ(Replay_Crc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
    EXPECT_EQ(Replay_Crc32(nullptr, 0), 0u);
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
    EXPECT_EQ(Replay_Crc32(all.data(), all.size()), 0x29058C73u);
}

TEST(ReplayFile, WhatIsWrittenReadsBackTheSame) {
    const Replay r = sample();
    // Runs the same checks on two texts: the encoder's own output, and a copy built by a lambda
    // called on the spot.
    for (const std::string& text : {Replay_Encode(r), [&] {
             // Lines ended with CR LF, as an editor on another system may save them.
             std::string t;
             for (char c : Replay_Encode(r)) t += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return t;
         }()}) {
        Replay back;
        std::string err;
        ASSERT_TRUE(Replay_Decode(text, back, err)) << err;
        // The sample sets no version itself, so the expected value is the running game's.
        EXPECT_EQ(back.version, Replay_GameVersion());
        EXPECT_EQ(back.mode, r.mode);
        EXPECT_EQ(back.entry, r.entry);
        EXPECT_EQ(back.difficulty, r.difficulty);
        EXPECT_EQ(back.start_frame, r.start_frame);
        EXPECT_EQ(back.result, r.result);
        EXPECT_EQ(back.frames, r.frames);
        EXPECT_EQ(back.hits, r.hits);
        // Compared exactly: 4.5 has an exact binary form, so the trip through text must not change
        // it.
        EXPECT_EQ(back.kr_lost, r.kr_lost);
        EXPECT_EQ(back.demo, r.demo);
        // Counted from the packed demo, hence 3 and not the 630 of the `frames` line.
        EXPECT_EQ(Replay_Frames(back), 3);
    }
}

TEST(ReplayFile, DamagedForeignAndHostileTextIsRefusedWithAReason) {
    // `what` labels a failure, and `reason` is a fragment that must appear somewhere in the error
    // text.
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // Ends in a newline, so a case can append a whole extra line to it.
    const std::string good = Replay_Encode(sample());
    // Each case spoils one thing, so the expected reason points at one check. The binary case
    // passes its length, 10, because the two zero bytes would otherwise end the string early. In
    // the demo bytes, index 4 holds the number of inputs, the seven inputs start at index 5, and
    // the frame count follows at 5 + 7 = 12. Raising that count, or dropping the last byte, leaves
    // fewer records than stated; one added byte leaves too many.
    const std::vector<Case> cases{
        {"empty file", "", "not a replay file"},
        {"other text", "hello\n", "not a replay file"},
        {"binary bytes", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "not a replay file"},
        {"another version", with_line("version", "version v9.9.9"), "made by version v9.9.9"},
        {"no version", with_line("version", ""), "no \"version\" line"},
        {"no demo", with_line("demo", ""), "no \"demo\" line"},
        {"unknown key", good + "cheat 1\n", "unexpected line \"cheat 1\""},
        {"control bytes quoted safely", good + "\x1b[2J\x07\n", "unexpected line \"?[2J?\""},
        {"a key twice", good + "hits 0\n", "unexpected line \"hits 0\""},
        {"mode", with_line("mode", "mode speedrun"), "out of range"},
        {"result", with_line("result", "result won"), "out of range"},
        {"entry past the list", with_line("entry", "entry 11"), "out of range"},
        {"a fight names an entry", with_line("mode", "mode fight"), "out of range"},
        {"difficulty", with_line("difficulty", "difficulty 3"), "out of range"},
        {"difficulty not whole", with_line("difficulty", "difficulty 1.5"), "out of range"},
        {"negative difficulty", with_line("difficulty", "difficulty -1"), "out of range"},
        {"start frame 0", with_line("start_frame", "start_frame 0"), "out of range"},
        {"frames huge", with_line("frames", "frames 99999999999999999999"), "out of range"},
        {"hits not a number", with_line("hits", "hits many"), "out of range"},
        {"KR not a number", with_line("kr_lost", "kr_lost nan"), "out of range"},
        {"KR endless", with_line("kr_lost", "kr_lost inf"), "out of range"},
        {"KR negative", with_line("kr_lost", "kr_lost -2"), "out of range"},
        {"demo not Base64", with_line("demo", "demo ***"), "not valid Base64"},
        {"checksum", with_line("crc", "crc 00000000"), "does not match its checksum"},
        {"header cut", with_demo([](std::vector<uint8_t>& d) { d.resize(6); }), "too short"},
        {"frames cut", with_demo([](std::vector<uint8_t>& d) { d.resize(d.size() - 1); }), "fewer frames"},
        {"frame count raised", with_demo([](std::vector<uint8_t>& d) { d[5 + 7] = 0xFF; }), "fewer frames"},
        {"bytes after the frames", with_demo([](std::vector<uint8_t>& d) { d.push_back(0); }), "more frames"},
        {"other inputs", with_demo([](std::vector<uint8_t>& d) { d[5] = 200; }), "seven inputs"},
        {"fewer inputs", with_demo([](std::vector<uint8_t>& d) { d[4] = 6; }), "seven inputs"},
    };
    for (const Case& c : cases) {
        // The output starts as a filled replay with entry 7, a value the sample (3) does not use,
        // so a decoder that stores fields before it has checked the whole file is caught below.
        Replay out = sample();
        out.entry = 7;
        std::string err;
        EXPECT_FALSE(Replay_Decode(c.text, out, err)) << c.what;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(err.find('\n'), std::string::npos) << c.what << ": the reason is one line";
        EXPECT_EQ(out.entry, 7) << c.what << ": a refused file leaves the replay alone";
    }
}

TEST(ReplayFile, OnlySmallRegularFilesAreRead) {
    bwtest::TempWorkDir work("replay_load");
    namespace fs = std::filesystem;
    const fs::path good = work.dir / "good.bwreplay";
    std::ofstream(good) << Replay_Encode(sample());
    const fs::path big = work.dir / "big.bwreplay";
    std::ofstream(big) << Replay_Encode(sample());
    // The file begins as a valid replay and is one byte over the limit, the smallest size that
    // must be refused.
    fs::resize_file(big, kReplayMaxBytes + 1);  // sparse: nothing is written
    // A folder carrying the replay extension shows that the kind of file is checked and not just
    // its name.
    fs::create_directories(work.dir / "folder.bwreplay");

    Replay r;
    std::string err;
    EXPECT_TRUE(Replay_Load(good.string(), r, err)) << err;
    // Found in the work folder when not where the path points.
    EXPECT_TRUE(Replay_Load("good.bwreplay", r, err)) << err;

    struct Case {
        std::string path;
        const char* reason;
    };
    // `/dev/zero` never reaches an end, so it has to be refused by its kind before any attempt to
    // read it whole.
    const Case cases[] = {
        {(work.dir / "none.bwreplay").string(), "no such file"},
        {(work.dir / "folder.bwreplay").string(), "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {big.string(), "at most 64 MiB"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Replay_Load(c.path, r, err)) << c.path;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.path << ": " << err;
    }
}
