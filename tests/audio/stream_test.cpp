// Streamed music against the whole-piece rendering: the same samples, read straight through,
// across a loop's end and after seeks, through the mixer as the game plays it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio/synth.h"

using namespace bw::audio;
namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Plays the same sound from its whole rendering and from its stream in two mixers, doing the
// same things to both, frame by frame (800 samples) as the game does.
struct Pair {
    Mixer whole, streamed;
    int hw = -1, hs = -1;
    int64_t frames = 0;

    Pair(const std::string& text, const std::string& name, const fs::path& prep = {}) {
        std::vector<std::string> w;
        Sound a = synthesize(text, name, name, w);
        Sound b;
        b.name = name;
        b.stream = stream_score(text, name, w, prep);
        frames = a.frames();
        EXPECT_EQ(b.stream->frames(), frames) << name;
        EXPECT_EQ(b.stream->channels(), a.channels) << name;
        const int ia = whole.add_sound(std::move(a)), ib = streamed.add_sound(std::move(b));
        hw = whole.play(ia, 1, true);
        hs = streamed.play(ib, 1, true);
    }
    void seek(double seconds) {
        whole.set_position(hw, seconds);
        streamed.set_position(hs, seconds);
    }
    // Renders `video_frames` game frames from both; false at the first sample that differs.
    ::testing::AssertionResult same(int video_frames) {
        std::vector<float> x(1600), y(1600);
        for (int f = 0; f < video_frames; ++f) {
            whole.render(x.data(), 800);
            streamed.render(y.data(), 800);
            for (size_t i = 0; i < x.size(); ++i)
                if (x[i] != y[i])
                    return ::testing::AssertionFailure()
                           << "frame " << f << " sample " << i << ": " << x[i] << " vs " << y[i];
        }
        return ::testing::AssertionSuccess();
    }
};

// Small scores that reach the corners: stereo echo, a loop shorter than its notes (the tail
// wraps more than once), drums, a delayed layer, single notes, a loop without echo.
const char* const kScores[][2] = {
    {"stereo_echo_loop",
     "tempo = 240\nloop = 1\nbeats = 8\necho = 90 0.5 0.4\n"
     "[layer a]\nwave = saw\npan = -0.5\nvibrato = 0.3 6\nnotes = c4/4 e4 g4 c5 | e5+g5/2 r/2\n"
     "[layer b]\nwave = square\ndelay = 40\npan = 0.7\narp = 0 4 7\nnotes = c3/2 g2/2 kick/8 snare hat ohat tom\n"},
    {"wraps_twice",
     "tempo = 600\nloop = 1\nbeats = 2\ngain = 3\n"
     "wave = triangle\nrelease = 900\nnotes = c5/8 e5 g5 c6 e6 g6 c7\n"},
    {"one_shot_mono",
     "tempo = 200\nbeats = 6\necho = 60 0.3 0.2\nwave = noise\nnotes = c6/8 r/8 d6/4\n"
     "[layer]\nwave = sine\nslide = -12\nslide_curve = 1\nnote = a4\nlength = 300\n"},
};

} // namespace

TEST(Stream, SmallScoresMatchTheWholeRenderingThroughLoopsAndSeeks) {
    for (const auto& sc : kScores) {
        SCOPED_TRACE(sc[0]);
        Pair p(sc[1], sc[0]);
        EXPECT_TRUE(p.same(150));  // 2.5 s: many laps of a short loop
        p.seek(0.0173);
        EXPECT_TRUE(p.same(30));
        p.seek(double(p.frames) / kSampleRate - 0.05);  // over the end (or off it, for a one-shot)
        EXPECT_TRUE(p.same(20));
    }
}

TEST(Stream, ShippedMusicMatchesTheWholeRendering) {
    // Every piece, from its build-time preparation when the build made one, else prepared here:
    // the start, a seek into the middle, a seek back after playing past a saved echo state,
    // and the loop point (or the end).
    const fs::path src = fs::path(BW_SOURCE_DIR) / "assets/audio";
    int pieces = 0;
    for (const auto& e : fs::directory_iterator(src)) {
        if (e.path().extension() != ".mus") continue;
        ++pieces;
        const std::string name = e.path().stem().string();
        SCOPED_TRACE(name);
        const std::string text = read_text(e.path());
        fs::path prep = fs::path(BW_TEST_DATA) / "stream_test.prep";
        std::vector<std::string> w;
        ASSERT_TRUE(write_score_prep(text, name, prep, w));
        Pair p(text, name, prep);
        const double len = double(p.frames) / kSampleRate;
        EXPECT_TRUE(p.same(90));
        p.seek(len * 0.41 + 0.0001234);
        EXPECT_TRUE(p.same(60));
        p.seek(len * 0.2);
        EXPECT_TRUE(p.same(60));
        p.seek(len - 1.0);
        EXPECT_TRUE(p.same(120));  // a loop goes round; a one-shot ends in both
        fs::remove(prep);
    }
    EXPECT_GE(pieces, 4);
}

TEST(Stream, AStalePreparationIsIgnored) {
    const std::string a = kScores[0][1], b = std::string(kScores[0][1]) + "[layer c]\nnotes = b5/1\n";
    fs::path prep = fs::path(BW_TEST_DATA) / "stream_stale.prep";
    std::vector<std::string> w;
    ASSERT_TRUE(write_score_prep(a, "a", prep, w));
    Pair p(b, "b", prep);  // the file was written for another text: prepared afresh
    EXPECT_TRUE(p.same(120));
    std::ofstream(prep, std::ios::binary | std::ios::trunc) << "BWPREP1\ngarbage";
    Pair q(a, "a", prep);
    EXPECT_TRUE(q.same(120));
    fs::remove(prep);
}
