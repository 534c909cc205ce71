#include "audio/synth.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace bw::audio {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kSr = kSampleRate;

enum class Wave { Sine, Square, Triangle, Saw, Noise };

struct Instrument {
    Wave wave = Wave::Square;
    double duty = 0.5, volume = 0.5;
    double attack = 4, decay = 60, sustain = 0.7, release = 80;  // ms, level
    double slide = 0, slide_ms = -1;
    bool slide_curve = false;
    double vib_depth = 0, vib_rate = 0, vib_delay = 0;
    std::vector<double> arp;
    double arp_ms = 50;
    double detune = 0;
    double lowpass = 0, highpass = 0;
    double pan = 0, gate = 0.9;
    int octave = 4;
    double transpose = 0, delay = 0;
};

// One thing to sound: a note, chord tone or drum hit, placed in beats (or ms for single notes).
struct Event {
    double start_beat = 0, beats = 0;
    double freq = 0;  // 0 with wave noise = white noise
    double velocity = 1;
    int drum = -1;
};

struct Token {
    std::string text;
    int line;
};

struct Layer {
    Instrument ins;
    double single_freq = -1, length_ms = 100;
    std::vector<Token> tokens;
};

struct Song {
    double tempo = 120, gain = 1;
    double echo_ms = 0, echo_fb = 0, echo_mix = 0;
    bool loop = false;
    double beats = -1;
    uint32_t seed = 1;
    std::vector<Layer> layers;
};

// Small deterministic generator so a recipe always renders the same noise.
struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed ? seed : 0x9e3779b9u) {}
    double next() {  // -1..1
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return double(s) / 2147483648.0 - 1.0;
    }
};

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
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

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
    static const int t[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    return t[c - 'a'];
}

double midi_freq(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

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

struct Osc {
    double phase = 0;
    double held = 0;
    double sample(Wave w, double duty, double dt, Rng& rng, bool white) {
        double v = 0;
        switch (w) {
        case Wave::Sine: v = std::sin(kTwoPi * phase); break;
        case Wave::Square: {
            v = phase < duty ? 1.0 : -1.0;
            v += poly_blep(phase, dt);
            double fall = phase + 1.0 - duty;
            v -= poly_blep(fall >= 1.0 ? fall - 1.0 : fall, dt);
            v -= 2.0 * duty - 1.0;  // a narrow pulse carries an offset; remove it so notes start without a thump
            break;
        }
        case Wave::Triangle: v = 4.0 * std::fabs(phase - 0.5) - 1.0; break;
        case Wave::Saw: v = 2.0 * phase - 1.0 - poly_blep(phase, dt); break;
        case Wave::Noise: v = white ? rng.next() : held; break;
        }
        phase += dt;
        if (phase >= 1.0) {
            phase -= std::floor(phase);
            if (w == Wave::Noise && !white) held = rng.next();
        }
        return v;
    }
};

// Renders one note into a mono buffer starting at `at` (growing it as needed).
void render_note(const Instrument& ins, double freq, double velocity, int64_t hold, int64_t at,
                 uint32_t seed, std::vector<float>& out) {
    const double ms = kSr / 1000.0;
    const double a = std::max(ins.attack * ms, 24.0), d = std::max(ins.decay * ms, 1.0);
    const double r = std::max(ins.release * ms, 24.0);
    // A note without sustain is struck: it rings through its decay however long it is held.
    if (ins.sustain <= 0) hold = int64_t(a + d);
    hold = std::max<int64_t>(hold, 1);
    const int64_t len = hold + int64_t(r);
    if (at < 0) return;
    if (int64_t(out.size()) < at + len) out.resize(size_t(at + len), 0.0f);

    auto env_at = [&](double t) {
        if (t < a) return t / a;
        if (t < a + d) return 1.0 - (1.0 - ins.sustain) * (t - a) / d;
        return ins.sustain;
    };
    const double rel_from = env_at(double(hold));
    const bool white = ins.wave == Wave::Noise && freq <= 0;
    const bool moving = ins.slide != 0 || ins.vib_depth != 0 || !ins.arp.empty();
    const double slide_len = (ins.slide_ms >= 0 ? ins.slide_ms * ms : double(hold));
    const double det = std::pow(2.0, ins.detune / 1200.0);
    const double lp_a = ins.lowpass > 0 ? 1.0 - std::exp(-kTwoPi * ins.lowpass / kSr) : 1.0;
    const double hp_a = ins.highpass > 0 ? 1.0 - std::exp(-kTwoPi * ins.highpass / kSr) : 0.0;
    const double level = ins.volume * velocity;

    Rng rng(seed);
    Osc o1, o2;
    o2.phase = 0.25;
    o1.held = o2.held = rng.next();
    double lp = 0, hp = 0;
    double f = freq;
    double dt = std::min(f / kSr, 0.5), dt2 = std::min(dt * det, 0.5);
    for (int64_t i = 0; i < len; ++i) {
        double t = double(i);
        double env = i < hold ? env_at(t) : rel_from * (1.0 - (t - double(hold)) / r);
        // Pitch moves at a control rate: every 16 samples is far below hearing and much cheaper.
        if (moving && (i & 15) == 0) {
            double semis = 0;
            if (ins.slide != 0) {
                double x = slide_len > 0 ? std::min(1.0, t / slide_len) : 1.0;
                if (ins.slide_curve) x = 1.0 - (1.0 - x) * (1.0 - x);
                semis += ins.slide * x;
            }
            double tv = t / kSr - ins.vib_delay / 1000.0;
            if (ins.vib_depth != 0 && tv > 0) semis += ins.vib_depth * std::sin(kTwoPi * ins.vib_rate * tv);
            if (!ins.arp.empty()) {
                size_t k = size_t(t / (std::max(ins.arp_ms, 1.0) * ms)) % ins.arp.size();
                semis += ins.arp[k];
            }
            f = freq * std::exp2(semis / 12.0);
            dt = std::min(f / kSr, 0.5);
            dt2 = std::min(dt * det, 0.5);
        }
        double v = o1.sample(ins.wave, ins.duty, dt, rng, white);
        if (ins.detune != 0) v = 0.6 * (v + o2.sample(ins.wave, ins.duty, dt2, rng, white));
        lp += lp_a * (v - lp);
        v = lp;
        if (hp_a > 0) {
            hp += hp_a * (v - hp);
            v -= hp;
        }
        out[size_t(at + i)] += float(v * env * level);
    }
}

class Parser {
public:
    Parser(const std::string& source, std::vector<std::string>& warnings) : src_(source), warn_(warnings) {}

    Song parse(std::string_view text) {
        int line_no = 0;
        size_t p = 0;
        while (p <= text.size()) {
            size_t e = text.find('\n', p);
            if (e == std::string_view::npos) e = text.size();
            line(text.substr(p, e - p), ++line_no);
            p = e + 1;
        }
        return std::move(song_);
    }

    void warn(int line, const std::string& what) { warn_.push_back(src_ + ":" + std::to_string(line) + ": " + what); }

private:
    Layer& layer() {
        if (song_.layers.empty()) song_.layers.emplace_back();
        return song_.layers.back();
    }

    void line(std::string_view raw, int n) {
        std::string s(raw);
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(s[i - 1])))) {
                s.resize(i);
                break;
            }
        s = trim(s);
        if (s.empty()) return;
        if (s[0] == '[') {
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
                if (t.text[1] == 'x' && parse_num(t.text.substr(2), d) && d >= 1 && d <= 256) times = int(d);
                else mark(t);
            }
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
            len = (t[cut] == '/' ? 4.0 / d : d) * (dotted ? 1.5 : 1.0);
        }
        std::vector<Event> here;
        bool ok = true;
        if (head == "r") {
        } else if (auto it = std::find(kDrumNames, kDrumNames + kDrumCount, head); it != kDrumNames + kDrumCount) {
            here.push_back({beat, len, 0, vel, int(it - kDrumNames)});
        } else {
            size_t p = 0;
            while (ok && p <= head.size()) {
                size_t q = head.find('+', p);
                if (q == std::string::npos) q = head.size();
                double midi = 0;
                ok = Parser::note_midi(head.substr(p, q - p), octave, midi);
                if (ok) here.push_back({beat, len, midi_freq(midi + L.ins.transpose), vel, -1});
                p = q + 1;
            }
        }
        if (!ok) {
            mark(tok);
            continue;
        }
        ev.insert(ev.end(), here.begin(), here.end());
        beat += len;
    }
    for (auto& [line, list] : bad) parser.warn(line, "bad note token(s) " + list);
    total_beats = beat;
    return ev;
}

} // namespace

Sound synthesize(std::string_view text, const std::string& name, const std::string& source,
                 std::vector<std::string>& warnings) {
    Parser parser(source, warnings);
    Song song = parser.parse(text);

    const double spb = 60.0 / song.tempo * kSr;  // frames per beat
    const double ms = kSr / 1000.0;
    bool stereo = false;
    for (const auto& L : song.layers) stereo = stereo || L.ins.pan != 0;

    // Parse every note line first (warnings stay in file order), then render the layers side by side.
    const size_t nl = song.layers.size();
    std::vector<std::vector<Event>> events(nl);
    double longest_beats = 0;
    bool any = false;
    for (size_t li = 0; li < nl; ++li) {
        const Layer& L = song.layers[li];
        if (!L.tokens.empty()) {
            double beats = 0;
            events[li] = expand(L, parser, beats);
            longest_beats = std::max(longest_beats, beats);
            any = any || !events[li].empty();
        } else if (L.single_freq > 0 || L.ins.wave == Wave::Noise) {
            events[li].push_back({0, 0, std::max(L.single_freq, 0.0), 1.0, -1});
            any = true;
        } else {
            warnings.push_back(source + ": layer " + std::to_string(li + 1) +
                               " has neither 'note', 'freq' nor 'notes'; it is silent");
        }
    }

    std::vector<std::vector<float>> bufs(nl);
    auto render_layer = [&](size_t li) {
        const Layer& L = song.layers[li];
        std::vector<float>& buf = bufs[li];
        const int64_t off = int64_t(std::llround(L.ins.delay * ms));
        const uint32_t seed = mix_seed(song.seed, uint32_t(li));
        // Long scores would otherwise regrow and copy their buffer many times over.
        double end_beat = 0;
        for (const Event& e : events[li]) end_beat = std::max(end_beat, e.start_beat + e.beats);
        buf.reserve(size_t(off + std::llround(end_beat * spb)) + size_t(kSr));
        for (size_t k = 0; k < events[li].size(); ++k) {
            const Event& e = events[li][k];
            int64_t at = off + int64_t(std::llround(e.start_beat * spb));
            uint32_t s = L.tokens.empty() ? seed : mix_seed(seed, uint32_t(k));
            if (e.drum >= 0) {
                for (const DrumPart& part : drum_parts(e.drum)) {
                    Instrument ins = part.ins;
                    ins.volume *= L.ins.volume;
                    render_note(ins, part.freq, e.velocity, 0, at, s, buf);
                }
            } else {
                int64_t hold = L.tokens.empty() ? int64_t(std::llround(L.length_ms * ms))
                                                : int64_t(std::llround(e.beats * spb * L.ins.gate));
                render_note(L.ins, e.freq, e.velocity, hold, at, s, buf);
            }
        }
    };
    size_t work = 0;
    for (const auto& ev : events) work += ev.size();
    if (nl > 1 && work > 64) {  // threads only pay off for pieces with many notes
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
        const double pan = song.layers[li].ins.pan;
        const double pl = std::min(1.0, 1.0 - pan), pr = std::min(1.0, 1.0 + pan);
        if (!stereo) {
            for (size_t i = 0; i < buf.size(); ++i) left[i] += buf[i];
            continue;
        }
        for (size_t i = 0; i < buf.size(); ++i) {
            left[i] += float(buf[i] * pl);
            right[i] += float(buf[i] * pr);
        }
    }
    if (!any) warnings.push_back(source + ": nothing to play; the sound is silent");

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

std::vector<std::string> load_bank(const std::filesystem::path& dir, Mixer& mixer) {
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

    // Files render independently, so they share out over the cores; results register in name order.
    struct Job {
        Sound sound;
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
            jobs[i].read = true;
            jobs[i].sound =
                synthesize(ss.str(), files[i].stem().string(), files[i].filename().string(), jobs[i].warnings);
            jobs[i].sound.music = files[i].extension() == ".mus";
        }
    };
    unsigned n = std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), unsigned(files.size()));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < n; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();

    for (size_t i = 0; i < files.size(); ++i) {
        if (!jobs[i].read) {
            warnings.push_back(files[i].string() + ": cannot read the file");
            continue;
        }
        warnings.insert(warnings.end(), jobs[i].warnings.begin(), jobs[i].warnings.end());
        if (mixer.add_sound(std::move(jobs[i].sound)) < 0)
            warnings.push_back(files[i].string() + ": could not register the sound");
    }
    return warnings;
}

bool write_wav(const std::filesystem::path& path, const Sound& sound) {
    if (sound.channels != 1 && sound.channels != 2) return false;
    const uint32_t n = uint32_t(sound.frames() * sound.channels);
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(char(v & 0xff));
        out.push_back(char(v >> 8));
    };
    const uint16_t ch = uint16_t(sound.channels);
    out += "RIFF";
    u32(36 + n * 2);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(ch);
    u32(kSampleRate);
    u32(kSampleRate * ch * 2);
    u16(uint16_t(ch * 2));
    u16(16);
    out += "data";
    u32(n * 2);
    for (uint32_t i = 0; i < n; ++i) {
        float x = std::clamp(sound.samples[i], -1.0f, 1.0f);
        u16(uint16_t(int16_t(std::lrint(x * 32767.0f))));
    }
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(out.data(), std::streamsize(out.size()));
        f.close();
        if (!f) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (!ec) return true;
    std::filesystem::remove(tmp, ec);
    return false;
}

} // namespace bw::audio
