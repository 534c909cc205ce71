#include "audio/synth.h"

#include "audio/loudness.h"
#include "audio/wav.h"
#include "base/charconv.h"
#include "base/hash.h"
#include "base/threads.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <deque>
#include <map>
#include <sstream>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>


namespace bw::audio {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kSr = kSampleRate;

enum class Wave { Sine, Square, Triangle, Saw, Noise };

// The settings of one layer or drum part. The defaults give a playable square wave, so a score
// needs to name just what differs. Plans and sounding notes point at these objects instead of
// copying them, so an Instrument must stay put while either exists.
struct Instrument {
    Wave wave = Wave::Square;
    double duty = 0.5, volume = 0.5;
    double attack = 4, decay = 60, sustain = 0.7, release = 80;  // ms, level
    // Slide is in semitones. A negative slide_ms means the slide lasts as long as the note is
    // held; 0 means the full slide applies from the first sample.
    double slide = 0, slide_ms = -1;
    bool slide_curve = false;
    // Depth is in semitones, rate in Hz and delay in ms from the note's start.
    double vib_depth = 0, vib_rate = 0, vib_delay = 0;
    std::vector<double> arp;
    double arp_ms = 50;
    // Cents between the two oscillators; 0 leaves the second one out altogether.
    double detune = 0;
    // Cutoffs in Hz, where 0 turns the filter off.
    double lowpass = 0, highpass = 0;
    // Pan runs from -1 (left) to 1 (right). Gate is the share of a written note's length that it
    // is held before its release starts.
    double pan = 0, gate = 0.9;
    int octave = 4;
    // Transpose is in semitones; delay is in ms and shifts the whole layer.
    double transpose = 0, delay = 0;
};

// One thing to sound: a note, chord tone or drum hit, placed in beats (or ms for single notes).
struct Event {
    // Left at 0 for a layer's single note, which takes its length from length_ms instead. Drums
    // ignore `beats` too, as they ring for their own decay.
    double start_beat = 0, beats = 0;
    double freq = 0;  // 0 with wave noise = white noise
    double velocity = 1;
    // Index into kDrumNames, or -1 for a pitched note or plain noise.
    int drum = -1;
};

// A piece of a notes line together with its source line, so a fault found later, during expansion,
// can still be reported where it was written.
struct Token {
    std::string text;
    int line;
};

// A layer sounds either its tokens or, if it has none, a single note. single_freq stays -1 until
// 'note' or 'freq' sets it.
struct Layer {
    Instrument ins;
    double single_freq = -1, length_ms = 100;
    std::vector<Token> tokens;
};

struct Song {
    double tempo = 120, gain = 1;
    double level_db = 0;  // loudness away from the sound's target
    double echo_ms = 0, echo_fb = 0, echo_mix = 0;
    bool loop = false;
    // -1 means not given: a loop then takes the length of its longest layer, and a one-shot ends
    // when its sound does.
    double beats = -1;
    uint32_t seed = 1;
    std::vector<Layer> layers;
};

// Small deterministic generator so a recipe always renders the same noise.
struct Rng {
    uint32_t s;
    // Zero is replaced because the shifts and xors below would turn a zero state into zero
    // forever.
    explicit Rng(uint32_t seed) : s(seed ? seed : 0x9e3779b9u) {}
    double next() {  // -1..1
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The state is never 0, so the result lies strictly between -1 and 1.
        return double(s) / 2147483648.0 - 1.0;
    }
};

// Derives one seed from two numbers. It is applied in a chain, song seed with layer index and then
// with event index, so noise depends on a note's place in the score and not on the order in which
// layers are rendered.
uint32_t mix_seed(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x85ebca6bu ^ (b + 0x9e3779b9u + (a << 6) + (a >> 2));
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    return h ? h : 1;
}

std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool parse_num(std::string_view s, double& out) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    auto r = bw::from_chars_real(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// An empty string succeeds with an empty list, so callers check the size as well. On failure `out`
// keeps the numbers read before the bad word.
bool parse_list(std::string_view s, std::vector<double>& out) {
    std::istringstream in{std::string(s)};
    std::string w;
    out.clear();
    while (in >> w) {
        double d;
        if (!parse_num(w, d)) return false;
        out.push_back(d);
    }
    return true;
}

// Semitone offset of a note letter from C.
int letter_semis(char c) {
    // The table starts at a, not c, so a and b hold the top of the octave: a4 is 9 semitones above
    // c4. The letter must already be lower case and within a..g.
    static const int t[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    return t[c - 'a'];
}

// Equal temperament around A4: 69 gives 440 Hz and 81 gives 880 Hz. Fractional values work, so a
// transpose need not be whole.
double midi_freq(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// The order is the drum number used by Event::drum and by the switch in drum_parts(); kDrumCount
// must follow the length of this list.
const char* const kDrumNames[] = {"kick", "snare", "hat", "ohat", "tom"};
constexpr int kDrumCount = 5;

// Built-in drum kit: each drum is one or two instrument parts at a fixed pitch.
struct DrumPart {
    Instrument ins;
    double freq;
};

std::vector<DrumPart> drum_parts(int d) {
    auto make = [](Wave w, double vol, double a, double dec, double lp, double hp) {
        Instrument i;
        i.wave = w;
        i.volume = vol;
        i.attack = a;
        i.decay = dec;
        // No sustain marks the part as struck: NoteState then works out the hold from attack and
        // decay, which is why drums can be planned with a hold of 0.
        i.sustain = 0;
        i.release = 5;
        i.lowpass = lp;
        i.highpass = hp;
        return i;
    };
    std::vector<DrumPart> p;
    switch (d) {
    case 0: {  // kick: a sine falling fast, plus a short click for attack
        Instrument body = make(Wave::Sine, 1.0, 0.5, 240, 0, 0);
        body.slide = -24;
        body.slide_ms = 90;
        body.slide_curve = true;
        p.push_back({body, 170});
        p.push_back({make(Wave::Noise, 0.25, 0.1, 6, 3000, 0), 0});
        break;
    }
    case 1: {  // snare: bright noise burst over a short pitched body
        p.push_back({make(Wave::Noise, 0.55, 0.3, 150, 9000, 900), 0});
        Instrument body = make(Wave::Triangle, 0.5, 0.3, 70, 0, 0);
        body.slide = -5;
        p.push_back({body, 200});
        break;
    }
    case 2: p.push_back({make(Wave::Noise, 0.32, 0.2, 35, 0, 7000), 0}); break;
    case 3: p.push_back({make(Wave::Noise, 0.28, 0.5, 220, 0, 6000), 0}); break;
    default: {
        Instrument body = make(Wave::Sine, 0.8, 0.5, 260, 0, 0);
        body.slide = -7;
        body.slide_ms = 200;
        p.push_back({body, 140});
        break;
    }
    }
    return p;
}

double poly_blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// An oscillator's memory between samples. Phase is a fraction of a cycle kept in [0, 1); `held` is
// the current level of pitched noise.
struct Osc {
    double phase = 0;
    double held = 0;
    // Returns the value at the present phase and then moves on by dt. Noise draws from the
    // caller's generator, so when two oscillators share one, the order of the calls is part of the
    // result.
    double sample(Wave w, double duty, double dt, Rng& rng, bool white) {
        double v = 0;
        switch (w) {
        case Wave::Sine: v = std::sin(kTwoPi * phase); break;
        case Wave::Square: {
            v = phase < duty ? 1.0 : -1.0;
            v += poly_blep(phase, dt);
            // Phase measured from the falling edge: with duty 0.25 and phase 0.3 it is 1.05,
            // wrapped to 0.05, meaning the fall was 0.05 of a cycle ago.
            double fall = phase + 1.0 - duty;
            v -= poly_blep(fall >= 1.0 ? fall - 1.0 : fall, dt);
            v -= 2.0 * duty - 1.0;  // a narrow pulse carries an offset; remove it so notes start without a thump
            break;
        }
        // A triangle has corners but no jump, so it needs no step correction.
        case Wave::Triangle: v = 4.0 * std::fabs(phase - 0.5) - 1.0; break;
        // The saw falls where the phase wraps, so the correction is subtracted; the square rises
        // there and adds it.
        case Wave::Saw: v = 2.0 * phase - 1.0 - poly_blep(phase, dt); break;
        case Wave::Noise: v = white ? rng.next() : held; break;
        }
        phase += dt;
        if (phase >= 1.0) {
            phase -= std::floor(phase);
            // Pitched noise takes a new random level once per cycle: at 6000 Hz a level lasts 8
            // samples. White noise draws per sample and leaves `held` alone.
            if (w == Wave::Noise && !white) held = rng.next();
        }
        return v;
    }
};

// One sounding note: its envelope, oscillators and filters, rendered a stretch at a time, so a
// note gives the same samples whether it is rendered whole or block by block as music plays.
struct NoteState {
    // A pointer, not a reference, so a NoteState can be assigned; the cursor relies on that when
    // it erases finished notes from a vector.
    const Instrument* ins;
    double freq, level;
    // In frames: `hold` is where the release begins, `len` the whole note with its release, and
    // `i` the next frame to render.
    int64_t hold, len, i = 0;
    double a, d, r, rel_from, slide_len, det, lp_a, hp_a;
    bool white, moving;
    Rng rng;
    Osc o1, o2;
    double lp = 0, hp = 0, f, dt, dt2;

    NoteState(const Instrument& in, double fr, double velocity, int64_t held, uint32_t seed)
        : ins(&in), freq(fr), level(in.volume * velocity), hold(held), rng(seed) {
        const double ms = kSr / 1000.0;
        // Attack and release last at least 24 frames (half a millisecond), so even a setting of 0
        // fades instead of clicking, and neither they nor the decay can cause a division by zero.
        a = std::max(in.attack * ms, 24.0);
        d = std::max(in.decay * ms, 1.0);
        r = std::max(in.release * ms, 24.0);
        // A note without sustain is struck: it rings through its decay however long it is held.
        if (in.sustain <= 0) hold = int64_t(a + d);
        // From here on `hold` is final, and the steps below depend on it. For the kick's body,
        // attack is 24 frames and decay 240 * 48 = 11520, so hold is 11544 and, with a release of
        // 240, len is 11784.
        hold = std::max<int64_t>(hold, 1);
        len = hold + int64_t(r);
        // The release starts from whatever level the envelope has reached. With an attack of 192
        // frames and a hold of 96, the note is let go at 0.5 and fades from there; starting from
        // the sustain level would make a jump.
        rel_from = env_at(double(hold));
        // Noise without a pitch is drawn fresh for each sample; noise with one holds its level for
        // a cycle.
        white = in.wave == Wave::Noise && freq <= 0;
        moving = in.slide != 0 || in.vib_depth != 0 || !in.arp.empty();
        slide_len = in.slide_ms >= 0 ? in.slide_ms * ms : double(hold);
        det = std::pow(2.0, in.detune / 1200.0);
        // One-pole filter coefficients. A low-pass coefficient of 1 lets the signal through
        // unchanged; a high-pass coefficient of 0 makes run() skip that step.
        lp_a = in.lowpass > 0 ? 1.0 - std::exp(-kTwoPi * in.lowpass / kSr) : 1.0;
        hp_a = in.highpass > 0 ? 1.0 - std::exp(-kTwoPi * in.highpass / kSr) : 0.0;
        // The second oscillator starts a quarter cycle ahead of the first.
        o2.phase = 0.25;
        o1.held = o2.held = rng.next();
        f = freq;
        // The step is capped at half a cycle per sample, the highest pitch the sample rate can
        // carry.
        dt = std::min(f / kSr, 0.5);
        dt2 = std::min(dt * det, 0.5);
    }

    // Envelope level t frames into the held part. With attack 192, decay 2880 and sustain 0.7, t =
    // 96 gives 0.5, t = 1632 gives 0.85, and from 3072 on it stays at 0.7. The release is worked
    // out in run().
    double env_at(double t) const {
        if (t < a) return t / a;
        if (t < a + d) return 1.0 - (1.0 - ins->sustain) * (t - a) / d;
        return ins->sustain;
    }

    // Adds the next n samples (at most len - i) to out; a null out only moves the note on.
    void run(float* out, int64_t n) {
        const Instrument& I = *ins;
        const double ms = kSr / 1000.0;
        for (int64_t end = i + n; i < end; ++i) {
            double t = double(i);
            double env = i < hold ? env_at(t) : rel_from * (1.0 - (t - double(hold)) / r);
            // Pitch moves at a control rate: every 16 samples is far below hearing and much cheaper.
            if (moving && (i & 15) == 0) {
                double semis = 0;
                if (I.slide != 0) {
                    // x is how far along the slide is, 0 to 1, and stays at 1 once the slide is
                    // over. The curved form covers ground faster at the start: halfway through the
                    // time it is at 0.75.
                    double x = slide_len > 0 ? std::min(1.0, t / slide_len) : 1.0;
                    if (I.slide_curve) x = 1.0 - (1.0 - x) * (1.0 - x);
                    semis += I.slide * x;
                }
                double tv = t / kSr - I.vib_delay / 1000.0;
                if (I.vib_depth != 0 && tv > 0) semis += I.vib_depth * std::sin(kTwoPi * I.vib_rate * tv);
                if (!I.arp.empty()) {
                    // Steps count from the note's start and repeat. At 50 ms a step is 2400
                    // frames, so frame 5000 is in step 2, and frame 7200 of a three-step arp is
                    // back at step 0.
                    size_t k = size_t(t / (std::max(I.arp_ms, 1.0) * ms)) % I.arp.size();
                    semis += I.arp[k];
                }
                // The offsets from slide, vibrato and arp are added in semitones and applied to
                // the base frequency, not to the last value, so rounding does not build up over a
                // long note.
                f = freq * std::exp2(semis / 12.0);
                dt = std::min(f / kSr, 0.5);
                dt2 = std::min(dt * det, 0.5);
            }
            double v = o1.sample(I.wave, I.duty, dt, rng, white);
            // The sum is scaled by 0.6, so two sines in step peak at 1.2, not 2.
            if (I.detune != 0) v = 0.6 * (v + o2.sample(I.wave, I.duty, dt2, rng, white));
            lp += lp_a * (v - lp);
            v = lp;
            if (hp_a > 0) {
                // The high-pass is the signal minus its own low-passed copy, kept in `hp`.
                hp += hp_a * (v - hp);
                v -= hp;
            }
            // With a null `out` the rest of the loop still runs, since oscillator phase, filters
            // and random state depend on all the samples before. A seek can therefore not jump
            // into a note by setting `i`.
            if (out) *out++ += float(v * env * level);
        }
    }
};

// Renders one note into a mono buffer starting at `at` (growing it as needed).
void render_note(const Instrument& ins, double freq, double velocity, int64_t hold, int64_t at,
                 uint32_t seed, std::vector<float>& out) {
    NoteState note(ins, freq, velocity, hold, seed);
    // A negative start is ignored, which keeps the buffer offset below valid.
    if (at < 0) return;
    if (int64_t(out.size()) < at + note.len) out.resize(size_t(at + note.len), 0.0f);
    // run() adds to the buffer, so overlapping notes of a layer sum up. The pointer is taken after
    // the resize, which may have moved the data.
    note.run(out.data() + at, note.len);
}

class Parser {
public:
    Parser(const std::string& source, std::vector<std::string>& warnings) : src_(source), warn_(warnings) {}

    Song parse(std::string_view text) {
        int line_no = 0;
        size_t p = 0;
        // `<=` lets a last line without a newline through, and an empty text counts as one blank
        // line.
        while (p <= text.size()) {
            size_t e = text.find('\n', p);
            if (e == std::string_view::npos) e = text.size();
            line(text.substr(p, e - p), ++line_no);
            p = e + 1;
        }
        // Moves the song out, so parse() is meant to be called once; afterwards the object still
        // serves expand() for its warnings.
        return std::move(song_);
    }

    void warn(int line, const std::string& what) { warn_.push_back(src_ + ":" + std::to_string(line) + ": " + what); }

private:
    // Settings written before any section heading go to a first layer made here on demand, so a
    // simple sound needs no heading.
    Layer& layer() {
        if (song_.layers.empty()) song_.layers.emplace_back();
        return song_.layers.back();
    }

    void line(std::string_view raw, int n) {
        std::string s(raw);
        // A '#' begins a comment only at the start of a line or after white space, so the sharp in
        // "f#3" survives.
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(s[i - 1])))) {
                s.resize(i);
                break;
            }
        // Trimming also removes the carriage return of files with CRLF line ends.
        s = trim(s);
        if (s.empty()) return;
        if (s[0] == '[') {
            // A heading without its closing bracket leaves `word` empty and ends in the warning
            // below. Just the first word decides: "[layer lead]" opens a layer and the name is not
            // kept.
            std::string word = s.size() > 1 && s.back() == ']' ? lower(trim(s.substr(1, s.size() - 2))) : "";
            std::string kind = word.substr(0, word.find(' '));
            if (kind == "layer" || kind == "track") song_.layers.emplace_back();
            else warn(n, "unknown section '" + s + "' (expected [layer NAME] or [track NAME])");
            return;
        }
        size_t eq = s.find('=');
        if (eq == std::string::npos) {
            warn(n, "expected 'key = value', got '" + s + "'");
            return;
        }
        std::string key = lower(trim(s.substr(0, eq)));
        std::string val = trim(s.substr(eq + 1));
        std::string err = apply(key, val, n);
        if (!err.empty()) warn(n, err);
    }

    // Applies one setting; returns a message when the line is not usable.
    std::string apply(const std::string& key, const std::string& val, int n) {
        double d = 0;
        auto num = [&](double lo, double hi, double& dst) -> std::string {
            if (!parse_num(val, d)) return "'" + key + "' needs a number, got '" + val + "'";
            if (d < lo || d > hi) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "'%s' = %s is outside %g..%g", key.c_str(), val.c_str(), lo, hi);
                return buf;
            }
            dst = d;
            return "";
        };
        // Whole-sound keys.
        if (key == "tempo") return num(10, 1000, song_.tempo);
        if (key == "gain") return num(0, 8, song_.gain);
        if (key == "level") return num(-40, 20, song_.level_db);
        if (key == "beats") return num(0.25, 4096, song_.beats);
        if (key == "seed") {
            double s = 0;
            std::string e = num(0, 4294967295.0, s);
            if (e.empty()) song_.seed = uint32_t(s);
            return e;
        }
        if (key == "loop") {
            double l = 0;
            std::string e = num(0, 1, l);
            if (e.empty()) song_.loop = l >= 0.5;
            return e;
        }
        if (key == "echo") {
            std::vector<double> v;
            if (!parse_list(val, v) || v.size() != 3 || v[0] < 1 || v[0] > 2000 || v[1] < 0 || v[1] > 0.9 ||
                v[2] < 0 || v[2] > 1)
                return "'echo' needs MS (1..2000) FEEDBACK (0..0.9) MIX (0..1), got '" + val + "'";
            song_.echo_ms = v[0];
            song_.echo_fb = v[1];
            song_.echo_mix = v[2];
            return "";
        }
        // Layer keys.
        static const char* const kLayerKeys[] = {
            "wave", "duty", "volume", "attack", "decay", "sustain", "release", "slide", "slide_ms",
            "slide_curve", "vibrato", "vibrato_delay", "arp", "arp_ms", "detune", "lowpass", "highpass",
            "pan", "gate", "octave", "transpose", "delay", "note", "freq", "length", "notes"};
        if (std::find(std::begin(kLayerKeys), std::end(kLayerKeys), key) == std::end(kLayerKeys))
            return "unknown key '" + key + "'";
        Layer& L = layer();
        Instrument& I = L.ins;
        if (key == "wave") {
            static const std::map<std::string, Wave> waves = {{"sine", Wave::Sine},
                                                              {"square", Wave::Square},
                                                              {"triangle", Wave::Triangle},
                                                              {"saw", Wave::Saw},
                                                              {"noise", Wave::Noise}};
            auto it = waves.find(lower(val));
            if (it == waves.end()) return "unknown wave '" + val + "' (sine, square, triangle, saw, noise)";
            I.wave = it->second;
            return "";
        }
        if (key == "duty") return num(0.05, 0.95, I.duty);
        if (key == "volume") return num(0, 4, I.volume);
        if (key == "attack") return num(0, 10000, I.attack);
        if (key == "decay") return num(0, 10000, I.decay);
        if (key == "sustain") return num(0, 1, I.sustain);
        if (key == "release") return num(0, 10000, I.release);
        if (key == "slide") return num(-96, 96, I.slide);
        if (key == "slide_ms") return num(0, 60000, I.slide_ms);
        if (key == "slide_curve") {
            double c = 0;
            std::string e = num(0, 1, c);
            if (e.empty()) I.slide_curve = c >= 0.5;
            return e;
        }
        if (key == "vibrato") {
            std::vector<double> v;
            if (!parse_list(val, v) || v.size() != 2 || v[0] < 0 || v[0] > 12 || v[1] < 0 || v[1] > 100)
                return "'vibrato' needs DEPTH (0..12 semitones) RATE (0..100 Hz), got '" + val + "'";
            I.vib_depth = v[0];
            I.vib_rate = v[1];
            return "";
        }
        if (key == "vibrato_delay") return num(0, 60000, I.vib_delay);
        if (key == "arp") {
            std::vector<double> v;
            if (!parse_list(val, v) || v.empty()) return "'arp' needs a list of semitone steps, got '" + val + "'";
            I.arp = v;
            return "";
        }
        if (key == "arp_ms") return num(1, 10000, I.arp_ms);
        if (key == "detune") return num(-1200, 1200, I.detune);
        if (key == "lowpass") return num(0, 24000, I.lowpass);
        if (key == "highpass") return num(0, 24000, I.highpass);
        if (key == "pan") return num(-1, 1, I.pan);
        if (key == "gate") return num(0.05, 1, I.gate);
        if (key == "octave") {
            double o = 0;
            std::string e = num(0, 9, o);
            if (e.empty()) I.octave = int(o);
            return e;
        }
        if (key == "transpose") return num(-48, 48, I.transpose);
        if (key == "delay") return num(0, 60000, I.delay);
        if (key == "length") return num(1, 60000, L.length_ms);
        if (key == "freq") return num(1, 20000, L.single_freq);
        if (key == "note") {
            double midi = 0;
            if (!note_midi(lower(val), I.octave, midi)) return "bad note '" + val + "' (e.g. C5, f#3, bb4)";
            L.single_freq = midi_freq(midi);
            return "";
        }
        // notes: kept as tokens so repeat groups may span lines; checked when expanded.
        std::string bars = val;
        std::replace(bars.begin(), bars.end(), '|', ' ');
        std::istringstream in(bars);
        std::string w;
        while (in >> w) {
            // Parentheses may touch their neighbours: "(c4 d4)x2".
            for (size_t i = 0; i < w.size();) {
                size_t j = w[i] == '(' ? i + 1 : w.find_first_of("()", i + 1);
                if (j == std::string::npos) j = w.size();
                L.tokens.push_back({w.substr(i, j - i), n});
                i = j;
            }
        }
        return "";
    }

public:
    // "c#4" -> midi number; the octave defaults to `octave` and is updated when given.
    static bool note_midi(const std::string& t, int& octave, double& midi) {
        if (t.empty() || t[0] < 'a' || t[0] > 'g') return false;
        int semis = letter_semis(t[0]);
        size_t i = 1;
        if (i < t.size() && (t[i] == '#' || t[i] == 'b')) semis += t[i++] == '#' ? 1 : -1;
        if (i < t.size()) {
            // The octave is one digit and must end the text, so "c10" and "c4x" are both refused.
            if (i + 1 != t.size() || !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
            octave = t[i] - '0';
        }
        midi = 12.0 * (octave + 1) + semis;
        return true;
    }

private:
    std::string src_;
    std::vector<std::string>& warn_;
    Song song_;
};

// Expands a layer's tokens into events; bad tokens are collected per line for one warning each.
std::vector<Event> expand(const Layer& L, Parser& parser, double& total_beats) {
    std::vector<Event> ev;
    std::map<int, std::string> bad;
    auto mark = [&](const Token& t) {
        auto& b = bad[t.line];
        b += (b.empty() ? "" : " ") + std::string("'") + t.text + "'";
    };
    // Repeats first: a flat token list with groups unrolled.
    std::vector<std::vector<Token>> stack(1);
    for (const Token& t : L.tokens) {
        if (t.text == "(") {
            stack.emplace_back();
        } else if (t.text[0] == ')') {
            int times = 1;
            double d = 0;
            if (t.text.size() > 1) {
                // A bad repeat count is reported and the group plays once. A fraction is cut off:
                // "x3.7" plays three times.
                if (t.text[1] == 'x' && parse_num(t.text.substr(2), d) && d >= 1 && d <= 256) times = int(d);
                else mark(t);
            }
            // A closing parenthesis without an opening one is reported and dropped; popping here
            // would remove the base list.
            if (stack.size() == 1) {
                mark(t);
                continue;
            }
            std::vector<Token> group = std::move(stack.back());
            stack.pop_back();
            for (int k = 0; k < times; ++k) stack.back().insert(stack.back().end(), group.begin(), group.end());
        } else {
            stack.back().push_back(t);
        }
    }
    while (stack.size() > 1) {  // an unclosed group plays once
        std::vector<Token> group = std::move(stack.back());
        stack.pop_back();
        stack.back().insert(stack.back().end(), group.begin(), group.end());
    }

    int octave = L.ins.octave;
    double len = 1.0, vel = 1.0, beat = 0;
    for (const Token& tok : stack[0]) {
        std::string t = lower(tok.text);
        if (t == "|") continue;
        // "v0.5" sets the velocity for the notes after it and takes up no time.
        if (t[0] == 'v' && t.size() > 1) {
            double d;
            if (parse_num(t.substr(1), d) && d >= 0 && d <= 2) vel = d;
            else mark(tok);
            continue;
        }
        // Split off the length suffix.
        size_t cut = t.find_first_of("/*");
        std::string head = t.substr(0, cut);
        if (cut != std::string::npos) {
            std::string suf = t.substr(cut + 1);
            bool dotted = !suf.empty() && suf.back() == '.';
            if (dotted) suf.pop_back();
            double d = 0;
            if (!parse_num(suf, d) || d <= 0 || d > 4096) {
                mark(tok);
                continue;
            }
            // After '/' comes a note value and after '*' a count of beats, where a quarter note is
            // one beat: "/8" is 0.5, "/8." is 0.75 and "*3" is 3. The new length stays in force
            // for later tokens.
            len = (t[cut] == '/' ? 4.0 / d : d) * (dotted ? 1.5 : 1.0);
        }
        std::vector<Event> here;
        bool ok = true;
        // A rest adds no event but still advances the beat at the end of the loop.
        if (head == "r") {
        } else if (auto it = std::find(kDrumNames, kDrumNames + kDrumCount, head); it != kDrumNames + kDrumCount) {
            here.push_back({beat, len, 0, vel, int(it - kDrumNames)});
        } else {
            size_t p = 0;
            // Splits a chord at each '+'. An octave given on one tone holds for the next, so
            // "c4+e+g" lies wholly in octave 4. `<=` makes an empty tone, as in "c4+", reach
            // note_midi() and be refused.
            while (ok && p <= head.size()) {
                size_t q = head.find('+', p);
                if (q == std::string::npos) q = head.size();
                double midi = 0;
                ok = Parser::note_midi(head.substr(p, q - p), octave, midi);
                if (ok) here.push_back({beat, len, midi_freq(midi + L.ins.transpose), vel, -1});
                p = q + 1;
            }
        }
        // One bad tone discards the whole chord, and a discarded token takes up no time.
        if (!ok) {
            mark(tok);
            continue;
        }
        ev.insert(ev.end(), here.begin(), here.end());
        beat += len;
    }
    // The map is keyed by line, so a layer's warnings come out in line order.
    for (auto& [line, list] : bad) parser.warn(line, "bad note token(s) " + list);
    total_beats = beat;
    return ev;
}

} // namespace

namespace {

// Where every note of a piece sounds, worked out from the text without rendering anything.
struct NoteSpec {
    int64_t at;
    const Instrument* ins;
    double freq, velocity;
    int64_t hold, len;
    uint32_t seed;
};

struct LayerPlan {
    std::vector<NoteSpec> notes;  // in start order
    double pl = 1, pr = 1;        // pan gains
    int64_t length = 0;           // end of its last ringing note
};

// The NoteSpecs point into song.layers and drum_kit. Moving a Plan keeps those elements where they
// are, but a copy would still point into the original, so a Plan is moved and never copied.
struct Plan {
    Song song;
    std::deque<Instrument> drum_kit;  // drum parts at each layer's volume (stable addresses)
    std::vector<LayerPlan> layers;
    bool stereo = false;
    double longest_beats = 0;
    int64_t mixed = 0;  // length of the layer mix before the echo tail
    // Both are 0 when there is no echo; the cursor takes a delay above 0 as the sign that there is
    // one.
    int64_t echo_delay = 0, echo_tail = 0;
    int64_t unwrapped = 0;  // mix plus echo tail
    int64_t loop_len = 0;   // a loop's length, 0 when the sound does not loop
    int64_t out_frames = 0;
};

// `pace` plays the piece that much faster (below 1: slower) at the same pitch: the notes and the
// layers' delays move, every envelope, slide and echo keeps its time.
Plan make_plan(std::string_view text, const std::string& source, std::vector<std::string>& warnings,
               double pace = 1.0) {
    Plan P;
    Parser parser(source, warnings);
    P.song = parser.parse(text);
    const Song& song = P.song;
    const double spb = 60.0 / (song.tempo * pace) * kSr;  // frames per beat
    const double ms = kSr / 1000.0;
    for (const auto& L : song.layers) P.stereo = P.stereo || L.ins.pan != 0;

    // Parse every note line first (warnings stay in file order).
    const size_t nl = song.layers.size();
    std::vector<std::vector<Event>> events(nl);
    bool any = false;
    for (size_t li = 0; li < nl; ++li) {
        const Layer& L = song.layers[li];
        if (!L.tokens.empty()) {
            double beats = 0;
            events[li] = expand(L, parser, beats);
            P.longest_beats = std::max(P.longest_beats, beats);
            any = any || !events[li].empty();
        } else if (L.single_freq > 0 || L.ins.wave == Wave::Noise) {
            events[li].push_back({0, 0, std::max(L.single_freq, 0.0), 1.0, -1});
            any = true;
        } else {
            warnings.push_back(source + ": layer " + std::to_string(li + 1) +
                               " has neither 'note', 'freq' nor 'notes'; it is silent");
        }
    }

    P.layers.resize(nl);
    for (size_t li = 0; li < nl; ++li) {
        const Layer& L = song.layers[li];
        LayerPlan& lp = P.layers[li];
        const double pan = L.ins.pan;
        lp.pl = std::min(1.0, 1.0 - pan);
        lp.pr = std::min(1.0, 1.0 + pan);
        const Instrument* kit[kDrumCount][2] = {};
        double freqs[kDrumCount][2] = {};
        int parts[kDrumCount] = {};
        const int64_t off = int64_t(std::llround(L.ins.delay * ms / pace));
        const uint32_t seed = mix_seed(song.seed, uint32_t(li));
        auto add = [&](int64_t at, const Instrument& ins, double freq, double vel, int64_t hold, uint32_t s) {
            NoteState n(ins, freq, vel, hold, s);
            lp.notes.push_back({at, &ins, freq, vel, hold, n.len, s});
            lp.length = std::max(lp.length, at + n.len);
        };
        for (size_t k = 0; k < events[li].size(); ++k) {
            const Event& e = events[li][k];
            int64_t at = off + int64_t(std::llround(e.start_beat * spb));
            uint32_t s = L.tokens.empty() ? seed : mix_seed(seed, uint32_t(k));
            if (e.drum >= 0) {
                if (!parts[e.drum]) {
                    for (const DrumPart& part : drum_parts(e.drum)) {
                        Instrument ins = part.ins;
                        ins.volume *= L.ins.volume;
                        P.drum_kit.push_back(ins);
                        kit[e.drum][parts[e.drum]] = &P.drum_kit.back();
                        freqs[e.drum][parts[e.drum]++] = part.freq;
                    }
                }
                for (int q = 0; q < parts[e.drum]; ++q) add(at, *kit[e.drum][q], freqs[e.drum][q], e.velocity, 0, s);
            } else {
                int64_t hold = L.tokens.empty() ? int64_t(std::llround(L.length_ms * ms))
                                                : int64_t(std::llround(e.beats * spb * L.ins.gate));
                add(at, L.ins, e.freq, e.velocity, hold, s);
            }
        }
        P.mixed = std::max(P.mixed, lp.length);
    }
    if (!any) warnings.push_back(source + ": nothing to play; the sound is silent");

    P.unwrapped = P.mixed;
    if (song.echo_mix > 0 && song.echo_ms > 0 && P.mixed > 0) {
        P.echo_delay = std::max<int64_t>(1, std::llround(song.echo_ms * ms));
        int repeats = song.echo_fb > 0 ? int(std::ceil(std::log(0.001 / song.echo_mix) / std::log(song.echo_fb))) : 1;
        P.echo_tail = std::min<int64_t>(int64_t(std::max(1, repeats)) * P.echo_delay, int64_t(4 * kSr));
        P.unwrapped += P.echo_tail;
    }
    if (song.loop) {
        double beats = song.beats > 0 ? song.beats : P.longest_beats;
        P.loop_len = std::max<int64_t>(1, std::llround(beats * spb));
        P.out_frames = P.loop_len;
    } else {
        P.out_frames = P.unwrapped;
        if (song.beats > 0) P.out_frames = std::max<int64_t>(P.out_frames, std::llround(song.beats * spb));
    }
    if (P.out_frames == 0) P.out_frames = int64_t(kSr / 100);
    return P;
}

// Renders a planned recipe: the whole sound, its level from the text (not yet set against the
// others). Reads the plan only, so workers may render while it stays where it is.
Sound render_plan(const Plan& plan, const std::string& name) {
    const Song& song = plan.song;
    const double ms = kSr / 1000.0;
    const double spb = 60.0 / song.tempo * kSr;
    const bool stereo = plan.stereo;
    const size_t nl = plan.layers.size();
    const double longest_beats = plan.longest_beats;

    std::vector<std::vector<float>> bufs(nl);
    auto render_layer = [&](size_t li) {
        std::vector<float>& buf = bufs[li];
        // Long scores would otherwise regrow and copy their buffer many times over.
        buf.reserve(size_t(plan.layers[li].length));
        for (const NoteSpec& n : plan.layers[li].notes)
            render_note(*n.ins, n.freq, n.velocity, n.hold, n.at, n.seed, buf);
    };
    size_t work = 0;
    for (const auto& l : plan.layers) work += l.notes.size();
    if (bw::kHaveThreads && nl > 1 && work > 64) {  // threads only pay off for pieces with many notes
        std::vector<std::thread> pool;
        for (size_t li = 1; li < nl; ++li) pool.emplace_back(render_layer, li);
        render_layer(0);
        for (auto& t : pool) t.join();
    } else {
        for (size_t li = 0; li < nl; ++li) render_layer(li);
    }

    std::vector<float> left, right;  // right stays empty for mono
    size_t longest = 0;
    for (const auto& buf : bufs) longest = std::max(longest, buf.size());
    left.assign(longest, 0.0f);
    if (stereo) right.assign(longest, 0.0f);
    for (size_t li = 0; li < nl; ++li) {
        const std::vector<float>& buf = bufs[li];
        const double pl = plan.layers[li].pl, pr = plan.layers[li].pr;
        if (!stereo) {
            for (size_t i = 0; i < buf.size(); ++i) left[i] += buf[i];
            continue;
        }
        for (size_t i = 0; i < buf.size(); ++i) {
            left[i] += float(buf[i] * pl);
            right[i] += float(buf[i] * pr);
        }
    }
    // Echo on the whole mix, with room for its tail.
    if (song.echo_mix > 0 && song.echo_ms > 0) {
        const size_t dl = size_t(std::max<int64_t>(1, std::llround(song.echo_ms * ms)));
        int repeats = song.echo_fb > 0 ? int(std::ceil(std::log(0.001 / song.echo_mix) / std::log(song.echo_fb))) : 1;
        size_t tail = std::min<size_t>(size_t(std::max(1, repeats)) * dl, size_t(4 * kSr));
        for (auto* ch : {&left, &right}) {
            if (ch->empty()) continue;
            ch->resize(ch->size() + tail, 0.0f);
            std::vector<float> wet(ch->size(), 0.0f);
            for (size_t i = dl; i < ch->size(); ++i)
                wet[i] = float((*ch)[i - dl] + song.echo_fb * wet[i - dl]);
            for (size_t i = 0; i < ch->size(); ++i) (*ch)[i] += float(song.echo_mix * wet[i]);
        }
    }

    // A loop is exactly its beats long; what rings on past the end wraps to the start.
    if (song.loop) {
        double beats = song.beats > 0 ? song.beats : longest_beats;
        size_t n = size_t(std::max<int64_t>(1, std::llround(beats * spb)));
        for (auto* ch : {&left, &right}) {
            if (ch->empty()) continue;
            for (size_t i = n; i < ch->size(); ++i) (*ch)[i % n] += (*ch)[i];
            ch->resize(n, 0.0f);
        }
    } else if (song.beats > 0) {
        // A one-shot lasts at least its beats, so a piece can cover a fixed stretch of a timeline.
        size_t n = size_t(std::llround(song.beats * spb));
        if (left.size() < n) left.resize(n, 0.0f);
    }
    if (left.empty()) left.assign(size_t(kSr / 100), 0.0f);
    if (stereo) right.resize(left.size(), 0.0f);

    // Gain, then keep the peak below full scale so nothing clips.
    float peak = 0;
    for (auto* ch : {&left, &right})
        for (float& x : *ch) {
            x = float(x * song.gain);
            peak = std::max(peak, std::fabs(x));
        }
    if (peak > 0.97f) {
        float k = 0.97f / peak;
        for (auto* ch : {&left, &right})
            for (float& x : *ch) x *= k;
    }

    Sound s;
    s.name = name;
    s.level = db_to_gain(song.level_db);
    s.channels = stereo ? 2 : 1;
    if (!stereo) {
        s.samples = std::move(left);
    } else {
        s.samples.resize(left.size() * 2);
        for (size_t i = 0; i < left.size(); ++i) {
            s.samples[i * 2] = left[i];
            s.samples[i * 2 + 1] = right[i];
        }
    }
    return s;
}

// The size of the working buffers. produce() and read() split longer requests into pieces of this
// size.
constexpr int kBlock = 1024;

// The piece as it would be before wrapping and gain, produced in order a block at a time:
// every layer's notes, mixed and panned, then the echo. Each step does the same arithmetic in
// the same order as the whole-buffer rendering above, so the samples are the same to the bit.
class ScoreCursor {
public:
    // Keeps a reference to the Plan, which has to outlive the cursor. The delay lines get one
    // frame even without an echo, so their size is never 0.
    explicit ScoreCursor(const Plan& p) : P(p), runs_(p.layers.size()) {
        const size_t dl = size_t(std::max<int64_t>(P.echo_delay, 1));
        for (int c = 0; c < 2; ++c) {
            dry_[c].assign(dl, 0.0f);
            wet_[c].assign(dl, 0.0f);
        }
        lbuf_.resize(kBlock);
    }

    int64_t pos() const { return pos_; }

    // Frames [pos, pos + n) into L (and R for stereo); silence past the piece's end.
    void produce(float* L, float* R, int n) {
        while (n > 0) {
            int m = std::min(n, kBlock);
            // With an echo, a block stops at the next checkpoint so that the state can be saved
            // exactly there.
            if (echo()) m = int(std::min<int64_t>(m, kCheckpoint - pos_ % kCheckpoint));
            produce_block(L, R, m);
            L += m;
            if (R) R += m;
            n -= m;
            if (echo() && pos_ % kCheckpoint == 0 && !checkpoints_.count(pos_)) {
                // The wet lines alone are saved, left then right. The dry ones can be worked out
                // again from the notes when a seek needs them.
                auto& cp = checkpoints_[pos_];
                cp = wet_[0];
                if (P.stereo) cp.insert(cp.end(), wet_[1].begin(), wet_[1].end());
            }
        }
    }

    // Exact: the notes sounding at p are run up to it; the echo restarts from its nearest
    // saved state (one every few seconds of what has played) or from the start.
    void seek(int64_t p) {
        if (p == pos_) return;
        // Without an echo nothing outlasts the notes, so placing them is enough, with no need to
        // play through what lies between.
        if (!echo()) {
            seek_notes(p);
            pos_ = p;
            return;
        }
        int64_t q = 0;
        const std::vector<float>* cp = nullptr;
        // upper_bound gives the first checkpoint past p, so the one before it is the last at or
        // ahead of p. With states saved at 192000 and 384000, a seek to 400000 restarts from
        // 384000 and skips 16000 frames.
        if (auto it = checkpoints_.upper_bound(p); it != checkpoints_.begin()) {
            --it;
            q = it->first;
            cp = &it->second;
        }
        // If the cursor already stands between that checkpoint and p, playing on from here is
        // shorter than restoring.
        if (pos_ < p && pos_ >= q) {
            skip(p - pos_);
            return;
        }
        for (int c = 0; c < 2; ++c) {
            std::fill(dry_[c].begin(), dry_[c].end(), 0.0f);
            std::fill(wet_[c].begin(), wet_[c].end(), 0.0f);
        }
        if (cp) {
            // The echo at q needs the dry mix of the delay before it and the saved wet line.
            const int64_t q0 = std::max<int64_t>(0, q - P.echo_delay);
            seek_notes(q0);
            pos_ = q0;
            std::vector<float> l(kBlock), r(kBlock);
            while (pos_ < q) {
                const int m = int(std::min<int64_t>(kBlock, q - pos_));
                mix_notes(l.data(), r.data(), m);
                for (int i = 0; i < m; ++i) {
                    // Ring slots follow the absolute position, so the dry mix refilled here and
                    // the saved wet line fit together without shifting.
                    const size_t k = size_t((pos_ + i) % P.echo_delay);
                    dry_[0][k] = l[size_t(i)];
                    if (P.stereo) dry_[1][k] = r[size_t(i)];
                }
                pos_ += m;
            }
            const size_t dl = size_t(P.echo_delay);
            std::copy_n(cp->begin(), dl, wet_[0].begin());
            if (P.stereo) std::copy_n(cp->begin() + std::ptrdiff_t(dl), dl, wet_[1].begin());
        } else {
            seek_notes(0);
            pos_ = 0;
        }
        skip(p - pos_);
    }

private:
    // Four seconds, longer than the longest echo delay a score can set (two seconds), so the delay
    // before a checkpoint never reaches back past the start.
    static constexpr int64_t kCheckpoint = 4 * kSampleRate;

    bool echo() const { return P.echo_delay > 0; }

    // Moves on by producing and discarding. Going through produce() also saves the checkpoints
    // passed on the way, which makes later seeks shorter.
    void skip(int64_t n) {
        std::vector<float> l(kBlock), r(kBlock);
        while (n > 0) {
            const int m = int(std::min<int64_t>(n, kBlock));
            produce(l.data(), P.stereo ? r.data() : nullptr, m);
            n -= m;
        }
    }

    // Rebuilds each layer's sounding notes for position p: ended notes are passed over and ringing
    // ones are run silently up to p. A note starting exactly at p is left for mix_notes() to
    // start. The caller sets pos_.
    void seek_notes(int64_t p) {
        for (size_t li = 0; li < P.layers.size(); ++li) {
            const auto& notes = P.layers[li].notes;
            Run& run = runs_[li];
            run.active.clear();
            run.next = 0;
            for (; run.next < notes.size() && notes[run.next].at < p; ++run.next) {
                const NoteSpec& n = notes[run.next];
                if (n.at + n.len <= p) continue;
                run.active.push_back({NoteState(*n.ins, n.freq, n.velocity, n.hold, n.seed), n.at});
                run.active.back().note.run(nullptr, p - n.at);
            }
        }
    }

    // The layer mix of [pos, pos + m), m <= kBlock; moves the notes on but not pos.
    void mix_notes(float* L, float* R, int m) {
        std::fill_n(L, m, 0.0f);
        if (P.stereo) std::fill_n(R, m, 0.0f);
        const int64_t end = pos_ + m;
        for (size_t li = 0; li < P.layers.size(); ++li) {
            const LayerPlan& lp = P.layers[li];
            Run& run = runs_[li];
            // Starts the notes that begin before this block ends. The loop stops at the first
            // later one, which is right only because the list is in start order.
            for (; run.next < lp.notes.size() && lp.notes[run.next].at < end; ++run.next) {
                const NoteSpec& n = lp.notes[run.next];
                run.active.push_back({NoteState(*n.ins, n.freq, n.velocity, n.hold, n.seed), n.at});
            }
            if (run.active.empty()) continue;
            float* buf = lbuf_.data();
            std::fill_n(buf, m, 0.0f);
            for (Active& a : run.active) {
                // A note that starts inside the block is written from its own offset on; one
                // already sounding continues at the block's first frame.
                const int64_t from = std::max(a.at + a.note.i, pos_);
                const int64_t to = std::min(a.at + a.note.len, end);
                if (to > from) a.note.run(buf + (from - pos_), to - from);
            }
            // erase_if keeps the remaining notes in order. Float sums depend on that order, and
            // the whole-buffer route adds notes in start order.
            std::erase_if(run.active, [](const Active& a) { return a.note.i >= a.note.len; });
            if (!P.stereo) {
                for (int i = 0; i < m; ++i) L[i] += buf[i];
            } else {
                for (int i = 0; i < m; ++i) {
                    // Panned after the layer's notes are summed, as in synthesize(); panning each
                    // note would round differently.
                    L[i] += float(buf[i] * lp.pl);
                    R[i] += float(buf[i] * lp.pr);
                }
            }
        }
    }

    void produce_block(float* L, float* R, int m) {
        float rtmp[kBlock];
        // A stereo caller may pass no right buffer; the right side then goes to scratch, because
        // its echo line has to move on all the same.
        float* r = P.stereo ? (R ? R : rtmp) : nullptr;
        mix_notes(L, r, m);
        if (echo()) {
            const double fb = P.song.echo_fb, mix = P.song.echo_mix;
            const int64_t dl = P.echo_delay;
            for (int c = 0; c < (P.stereo ? 2 : 1); ++c) {
                float* ch = c ? r : L;
                float* dry = dry_[c].data();
                float* wet = wet_[c].data();
                for (int i = 0; i < m; ++i) {
                    const int64_t t = pos_ + i;
                    // One slot per frame of delay: before it is overwritten, slot k holds frame t
                    // - dl. With a delay of 1000, frame 2500 uses slot 500, last written at frame
                    // 1500. So the echo must be read before the dry sample replaces it.
                    const size_t k = size_t(t % dl);
                    float w = 0.0f;
                    if (t >= dl) w = float(dry[k] + fb * wet[k]);
                    dry[k] = ch[i];
                    wet[k] = w;
                    ch[i] += float(mix * w);
                }
            }
        }
        // Nothing rings on past the piece (a loop longer than its notes is padded with silence).
        for (int i = 0; i < m; ++i)
            if (pos_ + i >= P.unwrapped) {
                L[i] = 0.0f;
                if (r) r[i] = 0.0f;
            }
        pos_ += m;
    }

    // A note in progress and its start frame. Its frame `i` lies at at + i in the piece, which
    // ties the note's own clock to the cursor's.
    struct Active {
        NoteState note;
        int64_t at;
    };
    // A layer's progress: `next` is the first note not yet started, `active` holds those sounding
    // now.
    struct Run {
        size_t next = 0;
        std::vector<Active> active;
    };

    const Plan& P;
    int64_t pos_ = 0;
    std::vector<Run> runs_;
    std::vector<float> dry_[2], wet_[2];  // the last delay's worth, indexed by position % delay
    std::vector<float> lbuf_;
    std::map<int64_t, std::vector<float>> checkpoints_;  // wet lines by position
};

// What a streamed piece needs that only a pass over the whole of it can tell: the scale that
// keeps its peak below full scale, and for a loop the tail that rings on past the loop's end
// and wraps onto its start (unwrapped samples from loop_len on, interleaved).
struct Prep {
    float scale = 1.0f;
    bool scaled = false;
    std::vector<float> tail;
    double loudness = LoudnessMeter::kSilent;  // integrated, of the finished samples
};

class ScoreStream;

// One playing position in a streamed piece. Readers share the stream's plan and prep but each has
// its own cursor, so several voices can play the same piece at different places.
class ScoreReader : public StreamReader {
public:
    explicit ScoreReader(std::shared_ptr<const ScoreStream> s);
    void read(int64_t pos, int n, float* out) override;

private:
    // Declared before the cursor because members are initialised in this order: the cursor refers
    // to the plan inside the stream, which this pointer also keeps alive.
    std::shared_ptr<const ScoreStream> s_;
    ScoreCursor cur_;
    std::vector<float> l_, r_;
};

class ScoreStream : public StreamSource, public std::enable_shared_from_this<ScoreStream> {
public:
    ScoreStream(Plan p, std::string_view text, std::string source)
        : plan(std::move(p)), text_(text), source_(std::move(source)) {}
    int channels() const override { return plan.stereo ? 2 : 1; }
    int64_t frames() const override { return plan.out_frames; }
    std::unique_ptr<StreamReader> open() const override {
        return std::make_unique<ScoreReader>(shared_from_this());
    }
    double loudness() const override { return prep.loudness; }
    double level_db() const override { return plan.song.level_db; }

    // The same piece at another pace; kept, as a player keeps to one game speed. A loop has no
    // timeline to keep step with and its wrapped tail belongs to its own pace: it has none.
    std::shared_ptr<const StreamSource> at_pace(double pace) const override {
        if (plan.loop_len > 0 || !(pace > 0)) return nullptr;
        if (pace == 1.0) return shared_from_this();
        const int64_t key = std::llround(pace * 1000);
        if (auto it = paced_.find(key); it != paced_.end()) return it->second;
        std::vector<std::string> ignored;  // the same text warned once already
        auto s = std::make_shared<ScoreStream>(make_plan(text_, source_, ignored, double(key) / 1000), text_, source_);
        s->prep.scale = prep.scale;  // the same notes, so the same peak and loudness
        s->prep.scaled = prep.scaled;
        s->prep.loudness = prep.loudness;
        paced_[key] = s;
        return s;
    }

    // One pass over the whole piece, a block at a time.
    void prepare() {
        const int ch = channels();
        const Song& song = plan.song;
        ScoreCursor cur(plan);
        std::vector<float> l(kBlock), r(kBlock);
        float peak = 0;
        auto gained = [&](float x) {
            x = float(x * song.gain);
            peak = std::max(peak, std::fabs(x));
        };
        const int64_t n = plan.loop_len, total = plan.unwrapped;
        // Loop start that the tail lands on, kept until the tail is known.
        std::vector<float> head;
        prep.tail.clear();
        const int64_t span = n > 0 ? std::max(n, total) : total;
        for (int64_t p = 0; p < span; p += kBlock) {
            const int m = int(std::min<int64_t>(kBlock, span - p));
            cur.produce(l.data(), r.data(), m);
            for (int i = 0; i < m; ++i) {
                const int64_t t = p + i;
                if (n > 0 && t >= n) {
                    if (t >= total) break;
                    prep.tail.push_back(l[size_t(i)]);
                    if (ch == 2) prep.tail.push_back(r[size_t(i)]);
                } else if (n > 0 && t + n < total) {
                    head.push_back(l[size_t(i)]);
                    if (ch == 2) head.push_back(r[size_t(i)]);
                } else {
                    gained(l[size_t(i)]);
                    if (ch == 2) gained(r[size_t(i)]);
                }
            }
        }
        for (size_t j = 0; j < head.size() / size_t(ch); ++j)
            for (int c = 0; c < ch; ++c) gained(wrap(int64_t(j), c, head[j * size_t(ch) + size_t(c)]));
        prep.scaled = peak > 0.97f;
        prep.scale = prep.scaled ? 0.97f / peak : 1.0f;
        // The loudness of what plays, read as a voice reads it.
        LoudnessMeter meter;
        auto reader = open();
        std::vector<float> buf(size_t(kBlock) * size_t(ch));
        for (int64_t at = 0; at < frames(); at += kBlock) {
            const int m = int(std::min<int64_t>(kBlock, frames() - at));
            reader->read(at, m, buf.data());
            meter.add(buf.data(), m, ch);
        }
        prep.loudness = meter.integrated();
    }

    // The loop's sample j: what plays there plus every later pass of the tail, in that order.
    float wrap(int64_t j, int c, float x) const {
        const int ch = channels();
        for (int64_t t = j + plan.loop_len; plan.loop_len > 0 && t < plan.unwrapped; t += plan.loop_len)
            x += prep.tail[size_t((t - plan.loop_len) * ch + c)];
        return x;
    }

    // Gain and scale are applied in two steps, each rounded to float, because synthesize() does it
    // so; a single combined factor could change the last bit.
    float finish(float x) const {
        x = float(x * plan.song.gain);
        if (prep.scaled) x *= prep.scale;
        return x;
    }

    bool load_prep(const std::filesystem::path& file, uint64_t hash) {
        std::ifstream in(file, std::ios::binary);
        char magic[8];
        uint64_t h = 0;
        uint32_t scale_bits = 0, scaled = 0;
        int64_t count = 0;
        double loud = 0;
        if (!in.read(magic, 8) || std::memcmp(magic, "BWPREP2\n", 8) != 0) return false;
        in.read(reinterpret_cast<char*>(&h), 8);
        in.read(reinterpret_cast<char*>(&scale_bits), 4);
        in.read(reinterpret_cast<char*>(&scaled), 4);
        in.read(reinterpret_cast<char*>(&loud), 8);
        in.read(reinterpret_cast<char*>(&count), 8);
        const int64_t want = plan.loop_len > 0 ? std::max<int64_t>(0, plan.unwrapped - plan.loop_len) * channels() : 0;
        if (!in || h != hash || count != want) return false;
        prep.tail.resize(size_t(count));
        if (!in.read(reinterpret_cast<char*>(prep.tail.data()), std::streamsize(count * 4))) return false;
        std::memcpy(&prep.scale, &scale_bits, 4);
        prep.scaled = scaled != 0;
        prep.loudness = loud;
        return true;
    }

    bool save_prep(const std::filesystem::path& file, uint64_t hash) const {
        std::filesystem::path tmp = file;
        tmp += ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            uint32_t scale_bits = 0, scaled = prep.scaled;
            std::memcpy(&scale_bits, &prep.scale, 4);
            int64_t count = int64_t(prep.tail.size());
            out.write("BWPREP2\n", 8);
            out.write(reinterpret_cast<const char*>(&hash), 8);
            out.write(reinterpret_cast<const char*>(&scale_bits), 4);
            out.write(reinterpret_cast<const char*>(&scaled), 4);
            out.write(reinterpret_cast<const char*>(&prep.loudness), 8);
            out.write(reinterpret_cast<const char*>(&count), 8);
            out.write(reinterpret_cast<const char*>(prep.tail.data()), std::streamsize(count * 4));
            if (!out) return false;
        }
        std::error_code ec;
        std::filesystem::rename(tmp, file, ec);
        if (ec) std::filesystem::remove(tmp, ec);
        return !ec;
    }

    Plan plan;
    Prep prep;

private:
    std::string text_, source_;
    mutable std::map<int64_t, std::shared_ptr<const StreamSource>> paced_;  // by pace x 1000
};

ScoreReader::ScoreReader(std::shared_ptr<const ScoreStream> s) : s_(std::move(s)), cur_(s_->plan) {
    l_.resize(kBlock);
    r_.resize(kBlock);
}

void ScoreReader::read(int64_t pos, int n, float* out) {
    const int ch = s_->channels();
    while (n > 0) {
        const int m = std::min(n, kBlock);
        // Reading straight on finds the cursor already in place; any other position costs a seek.
        if (cur_.pos() != pos) cur_.seek(pos);
        // The cursor works on the piece before wrapping. A loop restarts when the caller asks for
        // position 0 again; what rang past the end is added back by wrap().
        cur_.produce(l_.data(), ch == 2 ? r_.data() : nullptr, m);
        for (int i = 0; i < m; ++i) {
            out[i * ch] = s_->finish(s_->wrap(pos + i, 0, l_[size_t(i)]));
            if (ch == 2) out[i * ch + 1] = s_->finish(s_->wrap(pos + i, 1, r_[size_t(i)]));
        }
        pos += m;
        out += m * ch;
        n -= m;
    }
}

std::shared_ptr<ScoreStream> make_stream(std::string_view text, const std::string& source,
                                         std::vector<std::string>& warnings) {
    return std::make_shared<ScoreStream>(make_plan(text, source, warnings), text, source);
}

// One recipe of a bank, planned at load (its warnings with the others) and rendered by whoever
// needs it first: a worker in advance, or the game at the sound's first use.
class RecipeJob : public SoundMaker {
public:
    RecipeJob(Plan p, std::string name) : plan_(std::move(p)), name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    // A worker's turn: renders the sound unless someone already has or is doing it.
    void run_ahead() {
        if (claimed_.exchange(true)) return;
        Sound s = made();
        {
            std::lock_guard<std::mutex> lock(m_);
            ahead_ = std::move(s);
            done_ = true;
        }
        ready_.notify_all();
    }

    Sound make() override {
        {
            std::unique_lock<std::mutex> lock(m_);
            // A worker that has it in hand is given a moment: with a core of its own it is
            // nearly done. Never longer, since at its low priority it may get little of a core
            // that other programs share; then it is made here. The same plan gives the same samples.
            if (claimed_ && !done_) ready_.wait_for(lock, std::chrono::milliseconds(kPatienceMs), [&] { return done_; });
            if (done_) return std::move(ahead_);
        }
        claimed_ = true;
        return made();
    }

    static constexpr int kPatienceMs = 3;

private:
    Sound made() const {
        Sound s = render_plan(plan_, name_);
        set_level(s);
        return s;
    }

    const Plan plan_;
    const std::string name_;
    std::atomic<bool> claimed_{false};
    std::mutex m_;
    std::condition_variable ready_;
    bool done_ = false;
    Sound ahead_;
};

// Workers that render a bank's recipes in advance, at the lowest priority so they take the time
// the game leaves over. Joined at exit; what they had not reached is simply not made.
class AheadWorkers {
public:
    static AheadWorkers& get() {
        static AheadWorkers w;
        return w;
    }
    void start(std::vector<std::shared_ptr<RecipeJob>> jobs, unsigned threads) {
        std::lock_guard<std::mutex> lock(m_);
        // Groups of an earlier bank that have run out are joined here, not left to pile up.
        std::erase_if(groups_, [](Group& g) {
            if (g.queue->left < int(g.threads.size())) return false;
            for (auto& t : g.threads) t.join();
            return true;
        });
        Group& g = groups_.emplace_back();
        g.queue = std::make_shared<Queue>();
        g.queue->jobs = std::move(jobs);
        for (unsigned t = 0; t < threads; ++t)
            g.threads.emplace_back([this, q = g.queue] {
                bw::lower_thread_priority();
                for (size_t i; !stop_ && (i = q->next++) < q->jobs.size();) q->jobs[i]->run_ahead();
                ++q->left;
            });
    }
    ~AheadWorkers() {
        stop_ = true;
        for (auto& g : groups_)
            for (auto& t : g.threads) t.join();
    }

private:
    struct Queue {
        std::vector<std::shared_ptr<RecipeJob>> jobs;
        std::atomic<size_t> next{0};
        std::atomic<int> left{0};  // threads that have finished
    };
    struct Group {
        std::shared_ptr<Queue> queue;
        std::vector<std::thread> threads;
    };
    std::mutex m_;
    std::vector<Group> groups_;
    std::atomic<bool> stop_{false};
};

} // namespace

Sound synthesize(std::string_view text, const std::string& name, const std::string& source,
                 std::vector<std::string>& warnings) {
    return render_plan(make_plan(text, source, warnings), name);
}

std::shared_ptr<const StreamSource> stream_score(std::string_view text, const std::string& source,
                                                 std::vector<std::string>& warnings,
                                                 const std::filesystem::path& prep_file) {
    auto s = make_stream(text, source, warnings);
    if (prep_file.empty() || !s->load_prep(prep_file, bw::text_hash(text))) s->prepare();
    return s;
}

bool write_score_prep(std::string_view text, const std::string& source, const std::filesystem::path& prep_file,
                      std::vector<std::string>& warnings) {
    auto s = make_stream(text, source, warnings);
    s->prepare();
    return s->save_prep(prep_file, bw::text_hash(text));
}

double loudness_of(const Sound& s) {
    if (s.stream) return s.stream->loudness();
    LoudnessMeter m;
    m.add(s.samples.data(), s.frames(), s.channels);
    return m.max_momentary();
}

void set_level(Sound& s) {
    const double loud = loudness_of(s);
    const double trim = s.stream ? s.stream->level_db() : gain_to_db(s.level);
    if (loud <= LoudnessMeter::kSilent) return;
    s.level = db_to_gain((s.music ? kMusicLoudness : kEffectLoudness) + trim - loud);
}

std::vector<std::string> load_bank(const std::filesystem::path& dir, Mixer& mixer,
                                   const std::vector<std::string>& first) {
    namespace fs = std::filesystem;
    std::vector<std::string> warnings;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if ((p.extension() == ".sfx" || p.extension() == ".mus") && it->is_regular_file(ec)) files.push_back(p);
    }
    if (ec) {
        warnings.push_back(dir.string() + ": cannot read the sound folder (" + ec.message() + ")");
        return warnings;
    }
    std::sort(files.begin(), files.end());

    // Files are read and planned independently, so they share out over the cores (a score
    // without its prep file is one pass over the piece); results register in name order. The
    // recipes render later: ahead on workers, or at first use.
    struct Job {
        Sound sound;
        std::shared_ptr<RecipeJob> recipe;
        std::vector<std::string> warnings;
        bool read = false;
    };
    std::vector<Job> jobs(files.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next++) < files.size();) {
            std::ifstream in(files[i], std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            if (!in) continue;
            Job& job = jobs[i];
            job.read = true;
            job.sound.name = files[i].stem().string();
            job.sound.music = files[i].extension() == ".mus";
            const std::string source = files[i].filename().string();
            if (job.sound.music) {
                fs::path prep = files[i];
                prep.replace_extension(".prep");
                job.sound.stream = stream_score(ss.str(), source, job.warnings, prep);
                set_level(job.sound);
            } else {
                job.recipe = std::make_shared<RecipeJob>(make_plan(ss.str(), source, job.warnings), job.sound.name);
                job.sound.maker = job.recipe;
            }
        }
    };
    unsigned n = bw::kHaveThreads ? std::min<unsigned>(bw::worker_count(), unsigned(files.size())) : 1;
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < n; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();

    std::vector<std::shared_ptr<RecipeJob>> ahead;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!jobs[i].read) {
            warnings.push_back(files[i].string() + ": cannot read the file");
            continue;
        }
        warnings.insert(warnings.end(), jobs[i].warnings.begin(), jobs[i].warnings.end());
        if (jobs[i].recipe) ahead.push_back(jobs[i].recipe);
        if (mixer.add_sound(std::move(jobs[i].sound)) < 0)
            warnings.push_back(files[i].string() + ": could not register the sound");
    }
    if (bw::kHaveThreads && !ahead.empty()) {
        std::stable_partition(ahead.begin(), ahead.end(), [&](const auto& j) {
            return std::find(first.begin(), first.end(), j->name()) != first.end();
        });
        const unsigned threads = std::min<unsigned>(bw::worker_count(), unsigned(ahead.size()));
        AheadWorkers::get().start(std::move(ahead), threads);
    } else {
        mixer.finish_sounds();  // no threads: made now, as a first play must not pay for it
    }
    return warnings;
}

// Writes a rendered sound in one go and a streamed one a block at a time, so a long piece is never
// wholly in memory. Sounds with other than one or two channels are refused before the file is
// opened.
bool write_wav(const std::filesystem::path& path, const Sound& sound) {
    if (sound.channels != 1 && sound.channels != 2) return false;
    WavStream out;
    if (!out.open(path, sound.channels)) return false;
    if (sound.stream) {
        auto r = sound.stream->open();
        std::vector<float> buf(size_t(kBlock) * size_t(sound.channels));
        for (int64_t at = 0; at < sound.frames(); at += kBlock) {
            // The last block is cut to what remains, because a reader must not be asked for frames
            // past the end.
            const int n = int(std::min<int64_t>(kBlock, sound.frames() - at));
            r->read(at, n, buf.data());
            out.write(buf.data(), n);
        }
    } else {
        out.write(sound.samples.data(), sound.frames());
    }
    return out.close();
}

} // namespace bw::audio
