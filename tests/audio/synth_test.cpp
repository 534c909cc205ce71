/*
 * Checks that text recipes become the right sound: which lines warn, how notes, rests and loops
 * are timed, how a folder of recipes becomes a mixer's bank, and how a sound is written as WAV.
 * Most tests build a recipe string, render it through make() and compare the samples exactly or
 * measure them with peak() and rms(). The bank tests go through load_bank() and a Mixer instead,
 * writing their own recipes under BW_TEST_DATA or reading the shipped ones. Sample positions in
 * the timing tests assume 48000 samples a second and one channel.
 */
#include "audio/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace bw::audio;
namespace fs = std::filesystem;

namespace {

// A caller that passes no list expects a clean recipe, so a single warning fails the test and its
// text is printed. Messages start with "t.sfx:LINE:" because of the label given here.
Sound make(const std::string& text, std::vector<std::string>* warnings = nullptr) {
    std::vector<std::string> w;
    Sound s = synthesize(text, "t", "t.sfx", w);
    if (warnings) *warnings = w;
    else EXPECT_TRUE(w.empty()) << w.front();
    return s;
}

// Takes the loudest absolute sample over all channels. The buffer holds 4096 frames times the
// channel count, and the last read is cut to the frames that remain.
float peak(const Sound& s) {
    float p = 0;
    for (float x : s.samples) p = std::max(p, std::fabs(x));
    if (s.stream) {  // music plays from a stream: read it through
        auto r = s.stream->open();
        std::vector<float> buf(4096 * size_t(s.channels));
        for (int64_t at = 0; at < s.frames(); at += 4096) {
            const int n = int(std::min<int64_t>(4096, s.frames() - at));
            r->read(at, n, buf.data());
            for (int i = 0; i < n * s.channels; ++i) p = std::max(p, std::fabs(buf[size_t(i)]));
        }
    }
    return p;
}

// The bounds index the sample array, so they equal frames only for a mono sound. `to` must be
// greater than `from` and no larger than the array, and streamed sound is not read here.
double rms(const Sound& s, size_t from, size_t to) {
    double e = 0;
    for (size_t i = from; i < to; ++i) e += double(s.samples[i]) * s.samples[i];
    return std::sqrt(e / double(to - from));
}

// The noise layer makes the result depend on the seed. The broken recipe below is this text with
// bad lines mixed in, so a change here must be made there too.
const char* kRecipe =
    "tempo = 120\n"
    "wave = square\n"
    "duty = 0.25\n"
    "notes = c4/8 e4 g4\n"
    "[layer grit]\n"
    "wave = noise\n"
    "freq = 2000\n"
    "length = 80\n"
    "volume = 0.3\n";

} // namespace

TEST(Synth, BadLinesWarnOnceEachAndTheRestStillRenders) {
    const std::string broken =
        "tempo = 120\n"
        "atack = 5\n"           // unknown key
        "wave = square\n"
        "duty = wide\n"         // not a number
        "duty = 0.25\n"
        "notes = c4/8 e4 zz9 g4 q/0\n"  // two bad tokens, one message
        "just words\n"          // no '='
        "[layer grit]\n"
        "wave = hiss\n"         // unknown wave
        "wave = noise\n"
        "[voice x]\n"           // unknown section: nothing to open, keys go to the layer before
        "freq = 2000\n"
        "length = 80\n"
        "echo = 1 2\n"          // wrong count
        "volume = 0.3\n";
    std::vector<std::string> w;
    Sound s = make(broken, &w);
    ASSERT_EQ(w.size(), 7u);
    for (const char* where : {"t.sfx:2:", "t.sfx:4:", "t.sfx:6:", "t.sfx:7:", "t.sfx:9:", "t.sfx:11:", "t.sfx:14:"})
        EXPECT_TRUE(std::any_of(w.begin(), w.end(), [&](const std::string& m) { return m.rfind(where, 0) == 0; }))
            << where;
    auto line6 = std::find_if(w.begin(), w.end(), [](const std::string& m) { return m.rfind("t.sfx:6:", 0) == 0; });
    ASSERT_NE(line6, w.end());
    EXPECT_NE(line6->find("'zz9'"), std::string::npos);
    EXPECT_NE(line6->find("'q/0'"), std::string::npos);
    // Equal samples prove that bad tokens take up no time in the note list, and that freq, length
    // and volume after the unknown section still reach the grit layer.
    EXPECT_EQ(s.samples, make(kRecipe).samples);
}

TEST(Synth, SameTextRendersIdenticalSamples) {
    Sound a = make(kRecipe), b = make(kRecipe);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_GT(peak(a), 0.1f);
    EXPECT_NE(make(std::string("seed = 7\n") + kRecipe).samples, a.samples);  // the noise follows the seed
}

TEST(Synth, NotesSoundAtTheirPitch) {
    // Count rising zero crossings of one held sine second.
    struct Case { const char* note; double hz; };
    // One second is counted, so the number of rising crossings is the frequency itself. The count
    // is whole and the wave's own start may not be counted, hence the tolerance of 1.5: e2 at
    // 82.41 Hz may give 82. a#4 and bb4 are two spellings of one pitch.
    for (Case c : {Case{"a4", 440}, Case{"c4", 261.63}, Case{"a#4", 466.16}, Case{"bb4", 466.16}, Case{"e2", 82.41}}) {
        Sound s = make(std::string("wave = sine\nsustain = 1\nattack = 0\nlength = 1000\nnote = ") + c.note + "\n");
        int ups = 0;
        for (size_t i = 1; i < 48000; ++i) ups += s.samples[i - 1] < 0 && s.samples[i] >= 0;
        EXPECT_NEAR(ups, c.hz, 1.5) << c.note;
    }
}

TEST(Synth, ScoreTimingRestsRepeatsAndLoops) {
    // A loop is exactly its beats long: 4 beats at 120 = 2 s.
    const std::string head = "tempo = 120\nloop = 1\nbeats = 4\nwave = triangle\nrelease = 10\n";
    // A quarter note at tempo 120 lasts 24000 samples and its 10 ms release 480 more. The first
    // window ends inside the note and the second starts at 30000, well after 24480.
    Sound s = make(head + "notes = c4/4 r/4 r/2\n");
    ASSERT_EQ(s.frames(), 96000);
    EXPECT_GT(rms(s, 0, 20000), 0.05);
    EXPECT_LT(rms(s, 30000, 96000), 1e-4);  // the rests are silent

    // The e4 without a length takes the eighth before it, so the group fills one beat and its two
    // rounds fill two. In the next line a dotted half and *3 both mean three beats.
    EXPECT_EQ(make(head + "notes = (c4/8 e4)x2 r/2\n").samples, make(head + "notes = c4/8 e4 c4 e4 r/2\n").samples);
    EXPECT_EQ(make(head + "notes = c4/2. r/4\n").samples, make(head + "notes = c4*3 r/4\n").samples);

    // A tail that rings past the end wraps to the start, so the loop joins.
    Sound tail = make(head + "release = 1500\nnotes = r/2 r/4 c4/4\n");
    // The note starts on the fourth beat, at sample 72000, and is held towards the end at 96000.
    // Its 1500 ms release can therefore only sound by wrapping, which fills the opening that the
    // rests would leave silent.
    EXPECT_GT(rms(tail, 0, 12000), 0.01);

    // A one-shot with beats is padded to them, but a longer tail is never cut.
    const std::string once = "tempo = 120\nbeats = 8\nwave = triangle\nrelease = 10\n";
    // Eight beats at tempo 120 are 4 s, or 192000 samples, though the note itself is over after
    // about half a second.
    Sound padded = make(once + "notes = c4/4\n");
    ASSERT_EQ(padded.frames(), 4 * 48000);
    EXPECT_GT(rms(padded, 0, 20000), 0.05);
    EXPECT_LT(rms(padded, 30000, 4 * 48000), 1e-4);
    // The bound is 212000 samples, just under the 216000 of a 4.5 s note, so a piece cut at its
    // eight beats would fail.
    EXPECT_GT(make(once + "notes = c4*10\n").frames(), 4 * 48000 + 20000);  // held 4.5 s
}

TEST(Synth, LoadBankRegistersEveryRecipeByFileName) {
    fs::path dir = fs::path(BW_TEST_DATA) / "synth_bank_test";
    // Clears what an earlier run that stopped halfway may have left, since a stray recipe would
    // change the sound count.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "snd_one.sfx") << kRecipe;
    std::ofstream(dir / "mus_two.mus") << "tempo = 90\nloop = 1\nnotes = c4 d4 e4 f4\n";
    std::ofstream(dir / "broken.sfx") << "wave = ???\nnote = c5\n";
    std::ofstream(dir / "readme.txt") << "not a sound\n";

    Mixer m;
    std::vector<std::string> w = load_bank(dir, m);
    // The .txt file is passed over, while the recipe with the unknown wave is still registered,
    // warns once and can be heard.
    EXPECT_EQ(m.sound_count(), 3);
    for (const char* n : {"snd_one", "mus_two", "broken"}) EXPECT_GE(m.sound_id(n), 0) << n;
    ASSERT_EQ(w.size(), 1u);
    EXPECT_NE(w[0].find("broken.sfx:1:"), std::string::npos);
    EXPECT_GT(peak(*m.sound("broken")), 0.05f);

    // A folder that does not exist gives one warning rather than an exception.
    EXPECT_EQ(load_bank(dir / "nowhere", m).size(), 1u);
    fs::remove_all(dir);
}

// The bank renders recipes beside the game or at their first use: a sound played straight after
// loading, or taken in later, is heard exactly as the recipe renders, in both channel layouts.
TEST(Synth, BankSoundsAreTheirRecipesWhenFirstPlayedOrTakenInLater) {
    fs::path dir = fs::path(BW_TEST_DATA) / "synth_bank_ahead";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The added lines follow the [layer grit] section. The pan makes the second recipe stereo, so
    // both layouts are covered.
    const std::string mono = kRecipe, stereo = std::string(kRecipe) + "pan = 0.6\nlevel = -3\n";
    std::ofstream(dir / "snd_mono.sfx") << mono;
    std::ofstream(dir / "snd_stereo.sfx") << stereo;
    // Plays the named sound once and returns the first 4800 frames, a tenth of a second, as
    // interleaved stereo. Each call below gets a mixer that has played nothing, so the outputs can
    // be compared sample for sample.
    auto heard = [](Mixer& m, const char* name) {
        const int h = m.play(m.sound_id(name));
        EXPECT_GE(h, 0) << name;
        std::vector<float> out(2 * 4800);
        m.render(out.data(), 4800);
        return out;
    };
    for (const char* name : {"snd_mono", "snd_stereo"}) {
        std::vector<std::string> w;
        Sound want = synthesize(name == std::string("snd_mono") ? mono : stereo, name, name, w);
        // synthesize() alone does not give the level the bank's sounds carry, so it is set here
        // before the comparison.
        set_level(want);
        Mixer direct;
        direct.add_sound(want);
        const std::vector<float> want_heard = heard(direct, name);

        Mixer first, later;
        EXPECT_TRUE(load_bank(dir, first).empty());
        EXPECT_EQ(heard(first, name), want_heard) << name << " played at once";
        EXPECT_TRUE(load_bank(dir, later).empty());
        // Takes in every sound still being rendered, so that the stored samples and level can be
        // read directly, without playing first.
        later.finish_sounds();
        EXPECT_EQ(later.sounds_being_made(), 0);
        const Sound* got = later.sound(name);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->channels, want.channels) << name;
        EXPECT_EQ(got->samples, want.samples) << name;
        EXPECT_EQ(got->level, want.level) << name;
        EXPECT_EQ(heard(later, name), want_heard) << name << " taken in later";
    }
    fs::remove_all(dir);
}

TEST(Synth, ShippedSoundsLoadCleanlyAndSoundRight) {
    Mixer m;
    std::vector<std::string> w = load_bank(fs::path(BW_SOURCE_DIR) / "assets/audio", m);
    for (const auto& msg : w) ADD_FAILURE() << msg;
    struct Want { const char* name; double min_s, max_s; };
    // Lengths are in seconds. The timeline minimums come from frames at 60 a second: 2150 / 60 =
    // 35.83, 5560 / 60 = 92.67 and 5570 / 60 = 92.83.
    const Want want[] = {{"snd_txt1", 0.03, 0.06}, {"snd_txt2", 0.03, 0.06}, {"snd_txt3", 0.03, 0.06},
                         {"snd_select", 0.02, 0.3}, {"snd_confirm", 0.05, 1}, {"snd_noise", 0.1, 1},
                         {"snd_logo", 1.5, 3}, {"snd_save", 0.2, 2}, {"snd_hurt", 0.1, 1},
                         {"snd_alert", 0.1, 1}, {"mus_sample", 19, 21},
                         // The final turn's tracks must cover their timelines (2150, 5560, 5570 frames).
                         {"spq", 60, 120}, {"spq_2", 35.84, 45}, {"spq_3", 92.67, 100}, {"spq_4", 92.84, 100},
                         {"snd_damage", 0.1, 0.6}, {"snd_blaster_intro", 0.5, 0.8}, {"snd_blaster_beam", 0.8, 1.5},
                         {"snd_ding", 0.2, 1.2}, {"snd_vaporize", 0.4, 1.5}};
    for (const Want& x : want) {
        const Sound* s = m.sound(x.name);
        ASSERT_NE(s, nullptr) << x.name;
        EXPECT_GE(s->seconds(), x.min_s) << x.name;
        EXPECT_LE(s->seconds(), x.max_s) << x.name;
        EXPECT_GT(peak(*s), 0.2f) << x.name;
        // A peak below 1.0 keeps the rendering itself under full scale, before the mixer adds
        // anything.
        EXPECT_LT(peak(*s), 1.0f) << x.name;
    }
}

TEST(Synth, WavFileHasAHeaderAndNoTempLeft) {
    Sound s = make(kRecipe);
    fs::path p = fs::path(BW_TEST_DATA) / "synth_test.wav";
    ASSERT_TRUE(write_wav(p, s));
    // The header takes 44 bytes and each sample two, as 16-bit PCM.
    EXPECT_EQ(fs::file_size(p), 44 + s.samples.size() * 2);
    EXPECT_FALSE(fs::exists(p.string() + ".tmp"));
    std::ifstream in(p, std::ios::binary);
    char head[12];
    in.read(head, 12);
    // Bytes 4 to 7 hold the RIFF size, so the WAVE tag starts at byte 8.
    EXPECT_EQ(std::string(head, 4), "RIFF");
    EXPECT_EQ(std::string(head + 8, 4), "WAVE");
    fs::remove(p);
    EXPECT_FALSE(write_wav(fs::path(BW_TEST_DATA) / "no/such/dir/x.wav", s));
}
