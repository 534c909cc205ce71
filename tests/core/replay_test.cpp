// Replay files: what is written reads back the same, and every kind of damaged, foreign or
// hostile file is refused with a reason instead of being played.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/demo.h"
#include "core/replay.h"
#include "runtime/base64.h"
#include "runtime/buffer.h"
#include "support/support.h"

namespace {

// A practice run of turn 3 in English: 130 recorded frames of the seven inputs (two checkpoints),
// developer mode turned on and a console line with a byte outside printable ASCII.
Replay sample() {
    Replay r;
    r.entry = 3;
    r.difficulty = 1;
    r.language = "english";
    r.start_frame = 141;
    r.result = "broken";
    r.frames = 630;
    r.hits = 12;
    r.kr_lost = 4.5;
    bw::byte_buffer records;
    for (int f = 0; f < 130; ++f) {
        records.write_u8(60);
        for (size_t i = 0; i < Replay_Inputs().size(); ++i) records.write_u8(uint8_t((f + i) % 4));
    }
    r.demo = Demo_Pack(12345, Replay_Inputs(), 130, records);
    r.actions = {{5, "dev"}, {5, "faster"}, {90, "console Debug_SetField `battle` `x` 3\x7f%"}};
    r.checks = {0xDEADBEEFu, 7};
    return r;
}

// `text` with its crc line made to match the lines above it, as a careful forger would.
std::string sealed(const std::string& text) {
    std::string body;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string l = text.substr(at, end - at);
        if (l.rfind("crc ", 0) != 0) body += l + "\n";
        at = end + 1;
    }
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08x", Replay_Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    return body + "crc " + crc + "\n";
}

// The encoded sample with its line starting `key ` replaced (or removed when `line` is empty),
// sealed again unless `seal` is false, so that the checks behind the checksum are reached.
std::string with_line(const std::string& key, const std::string& line, bool seal = true) {
    std::string text = Replay_Encode(sample()), out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string l = text.substr(at, end - at);
        if (l.rfind(key + " ", 0) == 0) {
            if (!line.empty()) out += line + "\n";
        } else {
            out += l + "\n";
        }
        at = end + 1;
    }
    return seal ? sealed(out) : out;
}

// The sample whose demo bytes were changed by `edit`, with a matching checksum, so the checks
// behind the checksum are reached.
std::string with_demo(void (*edit)(std::vector<uint8_t>&)) {
    Replay r = sample();
    edit(r.demo);
    return Replay_Encode(r);
}

}  // namespace

// The standard CRC-32 check values, so replays written before and after any change to the sum agree.
TEST(ReplayFile, ChecksumIsTheStandardCrc32) {
    const std::string check = "123456789";
    EXPECT_EQ(Replay_Crc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
    EXPECT_EQ(Replay_Crc32(nullptr, 0), 0u);
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
    EXPECT_EQ(Replay_Crc32(all.data(), all.size()), 0x29058C73u);
}

TEST(ReplayFile, WhatIsWrittenReadsBackTheSame) {
    const Replay r = sample();
    for (const std::string& text : {Replay_Encode(r), [&] {
             // Lines ended with CR LF, as an editor on another system may save them.
             std::string t;
             for (char c : Replay_Encode(r)) t += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return t;
         }()}) {
        Replay back;
        std::string err;
        ASSERT_TRUE(Replay_Decode(text, back, err)) << err;
        EXPECT_EQ(back.version, Replay_GameVersion());
        EXPECT_EQ(back.mode, r.mode);
        EXPECT_EQ(back.entry, r.entry);
        EXPECT_EQ(back.difficulty, r.difficulty);
        EXPECT_EQ(back.start_frame, r.start_frame);
        EXPECT_EQ(back.result, r.result);
        EXPECT_EQ(back.frames, r.frames);
        EXPECT_EQ(back.hits, r.hits);
        EXPECT_EQ(back.kr_lost, r.kr_lost);
        EXPECT_EQ(back.language, r.language);
        EXPECT_EQ(back.actions, r.actions);
        EXPECT_EQ(back.checks, r.checks);
        EXPECT_EQ(back.demo, r.demo);
        EXPECT_EQ(Replay_Frames(back), 130);
    }
}

TEST(ReplayFile, DamagedForeignAndHostileTextIsRefusedWithAReason) {
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    const std::string good = Replay_Encode(sample());
    const std::string big(2 << 20, '\x1b');
    const std::vector<Case> cases{
        {"empty file", "", "not a replay file"},
        {"other text", "hello\n", "not a replay file"},
        {"binary bytes", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "not a replay file"},
        {"an older kind", "bramblewick-replay 1\nversion v0.6.0\n", "replay of another kind"},
        {"another version", with_line("version", "version v9.9.9", false), "made by version v9.9.9"},
        {"a hostile version", with_line("version", "version " + big + "\x07", false), "made by version ???"},
        {"no version", with_line("version", ""), "no \"version\" line"},
        {"no demo", with_line("demo", ""), "no \"demo\" line"},
        {"no language", with_line("language", ""), "no \"language\" line"},
        {"no checks", with_line("checks", ""), "no \"checks\" line"},
        {"unknown key", sealed(Replay_Encode(sample()) + "cheat 1\n"), "unexpected line \"cheat 1\""},
        {"control bytes quoted safely", good + "\x1b[2J\x07\n", "unexpected line \"?[2J?\""},
        {"a key twice", good + "hits 0\n", "unexpected line \"hits 0\""},
        {"a line after the checksum", good + "action 9 dev\n", "after its checksum"},
        // A header value changed by hand: the checksum covers the header too.
        {"hits changed", with_line("hits", "hits 13", false), "does not match its checksum"},
        {"language changed", with_line("language", "language chinese", false), "does not match its checksum"},
        {"an action removed", with_line("action", "", false), "does not match its checksum"},
        {"mode", with_line("mode", "mode speedrun"), "out of range"},
        {"result", with_line("result", "result won"), "out of range"},
        {"entry past the list", with_line("entry", "entry 11"), "out of range"},
        {"a fight names an entry", with_line("mode", "mode fight"), "out of range"},
        {"difficulty", with_line("difficulty", "difficulty 3"), "out of range"},
        {"difficulty not whole", with_line("difficulty", "difficulty 1.5"), "out of range"},
        {"negative difficulty", with_line("difficulty", "difficulty -1"), "out of range"},
        {"language leaves its folder", with_line("language", "language ../x"), "out of range"},
        {"start frame 0", with_line("start_frame", "start_frame 0"), "out of range"},
        {"frames huge", with_line("frames", "frames 99999999999999999999"), "out of range"},
        {"hits not a number", with_line("hits", "hits many"), "out of range"},
        {"KR not a number", with_line("kr_lost", "kr_lost nan"), "out of range"},
        {"KR endless", with_line("kr_lost", "kr_lost inf"), "out of range"},
        {"KR negative", with_line("kr_lost", "kr_lost -2"), "out of range"},
        {"unknown action", (with_line("action", "action 5 win")), "action line"},
        {"action past the frames", (with_line("action", "action 131 dev")), "action line"},
        {"action at frame 0", (with_line("action", "action 0 dev")), "action line"},
        {"action with a raw control byte", (with_line("action", "action 5 console a\x01")), "action line"},
        {"action with a broken escape", (with_line("action", "action 5 console %G1")), "action line"},
        {"checks missing one", with_line("checks", "checks 60 AAAAAA=="), "checkpoints"},
        {"checks interval 0", with_line("checks", "checks 0 "), "checkpoints"},
        {"checks not Base64", with_line("checks", "checks 60 ***"), "checkpoints"},
        {"demo not Base64", with_line("demo", "demo ***"), "not valid Base64"},
        {"checksum", with_line("crc", "crc 00000000", false), "does not match its checksum"},
        {"header cut", with_demo([](std::vector<uint8_t>& d) { d.resize(6); }), "too short"},
        {"frames cut", with_demo([](std::vector<uint8_t>& d) { d.resize(d.size() - 1); }), "fewer frames"},
        {"frame count raised", with_demo([](std::vector<uint8_t>& d) { d[5 + 7] = 0xFF; }), "fewer frames"},
        {"bytes after the frames", with_demo([](std::vector<uint8_t>& d) { d.push_back(0); }), "more frames"},
        {"other inputs", with_demo([](std::vector<uint8_t>& d) { d[5] = 200; }), "seven inputs"},
        {"fewer inputs", with_demo([](std::vector<uint8_t>& d) { d[4] = 6; }), "seven inputs"},
    };
    for (const Case& c : cases) {
        Replay out = sample();
        out.entry = 7;
        std::string err;
        EXPECT_FALSE(Replay_Decode(c.text, out, err)) << c.what;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.what << ": " << err;
        EXPECT_LE(err.size(), kReplayReasonMax) << c.what;
        EXPECT_TRUE(std::all_of(err.begin(), err.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F; }))
            << c.what << ": the reason is one printable line";
        EXPECT_EQ(out.entry, 7) << c.what << ": a refused file leaves the replay alone";
    }
}

// The longest recording the game keeps, with as many action bytes as it keeps, is a file it reads.
TEST(ReplayFile, TheLongestRecordingIsAFileTheGameReads) {
    Replay r = sample();
    const long long frames = kReplayMaxFrames;
    bw::byte_buffer records;
    for (long long f = 0; f < frames; ++f) {
        records.write_u8(60);
        for (size_t i = 0; i < Replay_Inputs().size(); ++i) records.write_u8(uint8_t(f % 3));
    }
    r.demo = Demo_Pack(1, Replay_Inputs(), uint32_t(frames), records);
    r.checks.assign(size_t((frames - 1) / kReplayCheckEvery), 0x12345678u);
    r.actions.clear();
    for (size_t bytes = 0;;) {
        ReplayAction a{frames, "console " + std::string(kReplayActionLineMax - 8, '\x01')};
        bytes += Replay_ActionLine(a).size() + 1;
        if (bytes > kReplayMaxActionBytes) break;
        r.actions.push_back(std::move(a));
    }
    const std::string text = Replay_Encode(r);
    EXPECT_LE(text.size(), kReplayMaxBytes);
    Replay back;
    std::string err;
    ASSERT_TRUE(Replay_Decode(text, back, err)) << err;
    EXPECT_EQ(Replay_Frames(back), frames);
    EXPECT_EQ(back.actions.size(), r.actions.size());
}

TEST(ReplayFile, OnlySmallRegularFilesAreRead) {
    bwtest::TempWorkDir work("replay_load");
    namespace fs = std::filesystem;
    const fs::path good = work.dir / "good.bwreplay";
    std::ofstream(good) << Replay_Encode(sample());
    const fs::path big = work.dir / "big.bwreplay";
    std::ofstream(big) << Replay_Encode(sample());
    fs::resize_file(big, kReplayMaxBytes + 1);  // sparse: nothing is written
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

// What became of a save is told a fixed number of frames after the fight handed it over, however
// fast the worker was: a headless run shows the same thing on the same frame on any machine.
class ReplaySave : public bwtest::ConsoleGameTest {
protected:
    ReplaySave() : ConsoleGameTest("replay_save") {}
    int told() const {
        return int(std::count_if(sink.lines.begin(), sink.lines.end(),
                                 [](const std::string& l) { return l.rfind("Replay", 0) == 0; }));
    }
};

TEST_F(ReplaySave, IsToldOnAFixedFrameWhateverTheWorkerTook) {
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "written" : "replays/ is a file");
        std::filesystem::remove_all(dir() / "replays");
        if (!writable) std::ofstream(dir() / "replays") << "mine";
        sink.lines.clear();
        Replay_SaveLater(sample(), "turn3");
        // Long enough for any worker to have finished (or given up) on a small file.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        frames(kReplayReportFrames - 1);
        EXPECT_EQ(told(), 0);
        frame();
        EXPECT_EQ(told(), 1);
        EXPECT_EQ(std::filesystem::is_directory(dir() / "replays"), writable);
    }
}
