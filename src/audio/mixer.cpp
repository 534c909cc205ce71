/*
 * Plays registered sounds as voices and mixes them into interleaved stereo. add_sound() files a
 * sound under its name and id, play() makes a voice that refers to it by index, and the control
 * calls take either a voice's handle or a sound's id. render() sums the voices on a music and an
 * effects bus, limits the result and ends in finish_block(), which moves the ramps and the clock;
 * advance() moves the same state without making samples. A stopped voice usually fades over the
 * next blocks, so the list also holds voices that no handle finds.
 */
#include "audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace bw::audio {

namespace {
// Positions and steps are fixed point: whole frames above bit 32, the fraction in the low 32 bits.
// One and a half frames is 3 << 31.
constexpr int64_t kOne = int64_t(1) << 32;
constexpr double kInvOne = 1.0 / double(kOne);

double clamp_pitch(double p) {
    // std::clamp would hand a NaN straight back, as comparisons with it are false, and step_of()
    // could not round it to a step.
    if (!(p == p)) return 1.0;  // NaN
    return std::clamp(p, Mixer::kMinPitch, Mixer::kMaxPitch);
}
} // namespace

void Ramp::start(double target, double ms) {
    // A time that is zero, negative or rounds to no frame sets the value at once.
    int64_t n = ms > 0 ? int64_t(std::llround(ms * kSampleRate / 1000.0)) : 0;
    if (n <= 0) {
        from = to = target;
        total = done = 0;
        return;
    }
    // Starting from the present value lets a new target interrupt a running ramp without a jump.
    from = at();
    to = target;
    total = n;
    done = 0;
}

// At least one voice, because play() counts on finding a victim once the limit is reached.
Mixer::Mixer(int max_voices) : max_voices_(std::max(1, max_voices)) {}

namespace {
// Checks a sound's samples; false when it is unusable.
bool settle(Sound& s) {
    // A stream decides the channel count itself and leaves no use for samples held in memory.
    if (s.stream) {
        s.channels = s.stream->channels();
        s.samples.clear();
    }
    if (s.channels != 1 && s.channels != 2) return false;
    if (!s.stream) s.samples.resize(size_t(s.frames() * s.channels));  // drop a dangling half frame
    return true;
}
} // namespace

int Mixer::add_sound(Sound s) {
    // A sound with a maker cannot be checked yet; ready() does it once the data is there.
    if (!s.maker && !settle(s)) return -1;
    auto named = by_name_.find(s.name);
    if (named != by_name_.end()) {
        // A known name replaces the sound in its old slot. Id and index stay, so by_id_ and the
        // gain and pitch in assets_ still fit. Asking for a different id under that name is
        // refused.
        int idx = named->second;
        if (s.id >= 0 && s.id != sounds_[idx].id) return -1;
        s.id = sounds_[idx].id;
        stop(s.id);
        sounds_[idx] = std::move(s);
        return sounds_[idx].id;
    }
    if (s.id < 0) {
        while (by_id_.count(next_id_)) ++next_id_;
        s.id = next_id_;
    }
    if (s.id >= kFirstHandle || by_id_.count(s.id)) return -1;
    // Automatic ids go on above the highest id used: after an explicit 40 the next one is at least
    // 41.
    next_id_ = std::max(next_id_, s.id + 1);
    int idx = int(sounds_.size());
    by_name_[s.name] = idx;
    by_id_[s.id] = idx;
    sounds_.push_back(std::move(s));
    // sounds_ and assets_ grow together, so one index serves both.
    assets_.emplace_back();
    return sounds_.back().id;
}

int Mixer::index_of(int id) const {
    auto it = by_id_.find(id);
    return it == by_id_.end() ? -1 : it->second;
}

const Sound& Mixer::ready(int idx) const {
    Sound& s = sounds_[size_t(idx)];
    if (s.maker) {
        // The first caller that needs the data collects it, and dropping the maker makes this
        // happen once. Only samples, channels, level and stream are taken over; the name, id and
        // music flag stay as registered.
        Sound made = s.maker->make();
        s.maker.reset();
        s.samples = std::move(made.samples);
        s.channels = made.channels;
        s.level = made.level;
        s.stream = std::move(made.stream);
        if (!settle(s)) {  // nothing usable came of it: a silent sound
            s.channels = 1;
            s.samples.clear();
        }
    }
    return s;
}

void Mixer::finish_sounds() {
    for (size_t i = 0; i < sounds_.size(); ++i) ready(int(i));
}

int Mixer::sounds_being_made() const {
    int n = 0;
    // Counts sounds whose maker has not been collected by ready() yet.
    for (const Sound& s : sounds_) n += s.maker != nullptr;
    return n;
}

const Sound* Mixer::sound(int id) const {
    int i = index_of(id);
    return i < 0 ? nullptr : &ready(i);
}

const Sound* Mixer::sound(std::string_view name) const {
    auto it = by_name_.find(std::string(name));
    return it == by_name_.end() ? nullptr : &ready(it->second);
}

int Mixer::sound_id(std::string_view name) const {
    auto it = by_name_.find(std::string(name));
    // Unlike sound(), this does not go through ready(), so asking for an id never makes the sound.
    return it == by_name_.end() ? -1 : sounds_[size_t(it->second)].id;
}

// Ended and fading voices are not found, so a handle goes dead as soon as its voice is released.
Mixer::Voice* Mixer::voice(int handle) {
    for (auto& v : voices_)
        if (v.handle == handle && !v.ended && !v.releasing) return &v;
    return nullptr;
}

const Mixer::Voice* Mixer::voice(int handle) const {
    return const_cast<Mixer*>(this)->voice(handle);
}

// A handle reaches one voice, an id every live voice of that sound. The callback must not add or
// erase voices while this loop runs; callers that end voices erase them afterwards.
template <class F> void Mixer::each_target(int target, F&& f) {
    if (is_handle(target)) {
        if (Voice* v = voice(target)) f(*v);
        return;
    }
    int idx = index_of(target);
    if (idx < 0) return;
    for (auto& v : voices_)
        if (v.sound == idx && !v.ended && !v.releasing) f(v);
}

// Fading voices do not count against the limit, so voices_ can grow longer than max_voices_.
int Mixer::live_voices() const {
    int n = 0;
    for (const auto& v : voices_) n += !v.ended && !v.releasing;
    return n;
}

void Mixer::release(Voice& v, double ms) {
    if (v.releasing || v.ended) return;
    if (v.paused || v.started == elapsed_) {  // silent already, or not heard yet
        v.ended = true;
        return;
    }
    v.releasing = true;
    // The fade keeps the sound's gain of this moment, so a later set_gain() or reset() cannot make
    // the tail jump.
    v.held_asset_gain = assets_[size_t(v.sound)].gain.at();
    v.fade.start(0.0, ms);
    // A fade too short to run ends the voice here. Erasing is left to the caller or
    // finish_block(), since callers may be looping over voices_.
    if (!v.fade.running()) v.ended = true;
}

int Mixer::play(int id, int priority, bool loop) {
    int idx = index_of(id);
    // An empty sound never becomes a voice: render() would read a frame that is not there, and a
    // loop would take a remainder by zero.
    if (idx < 0 || ready(idx).frames() == 0) return -1;
    if (live_voices() >= max_voices_) {
        Voice* victim = nullptr;
        for (auto& v : voices_)
            if (!v.ended && !v.releasing && (!victim || v.priority < victim->priority)) victim = &v;  // strict: the oldest wins ties
        // Equal priority may steal. Against voices of priority 5, 3 and 3, a new 3 replaces the
        // first 3, while a new 2 gets -1.
        if (victim->priority > priority) return -1;
        release(*victim, kStopFadeMs);  // a stolen voice fades, too
    }
    Voice v;
    v.started = elapsed_;
    v.handle = next_handle_++;
    v.sound = idx;
    v.priority = priority;
    v.loop = loop;
    if (const Sound& s = sounds_[idx]; s.stream) {
        // Music starts at the current pace where its stream offers one; otherwise the stream is
        // opened as it is.
        if (!s.music || pace_ == 1.0 || !repace(v, pace_)) {
            v.reader = s.stream->open();
            // Frame 0 is kept apart so that a loop can blend its last frame into it without moving
            // the window back.
            v.reader->read(0, 1, v.first);
        }
    }
    const int handle = v.handle;
    voices_.push_back(std::move(v));
    return handle;
}

// Keeps a repeated effect from piling up. A copy younger than kRetriggerMs with the same loop flag
// is handed back instead of a new voice, its priority raised but never lowered. At kMaxCopies the
// oldest copy is released first.
int Mixer::play_effect(int id, int priority, bool loop) {
    const int idx = index_of(id);
    if (idx < 0) return -1;
    Voice* oldest = nullptr;
    int copies = 0;
    const int64_t young = int64_t(std::llround(kRetriggerMs * kSampleRate / 1000.0));
    for (auto& v : voices_) {
        if (v.sound != idx || v.ended || v.releasing) continue;
        // elapsed_ moves only at the end of a block, so two calls between blocks see an age of 0.
        if (elapsed_ - v.started < young && v.loop == loop) {
            v.priority = std::max(v.priority, priority);
            return v.handle;
        }
        if (!oldest) oldest = &v;
        ++copies;
    }
    if (copies >= kMaxCopies) release(*oldest, kStopFadeMs);
    bool repeat = false;
    const int64_t recent = int64_t(std::llround(kRepeatMs * kSampleRate / 1000.0));
    // Checked before play() so that the new voice does not count itself. Copies that are still
    // fading count here, unlike above.
    for (const auto& v : voices_) repeat = repeat || (v.sound == idx && !v.ended && elapsed_ - v.started < recent);
    const int h = play(id, priority, loop);
    if (repeat && h >= 0) voice(h)->gain.start(kRepeatGain, 0);
    return h;
}

int64_t Mixer::frames_of(const Voice& v) const {
    // A paced rendering has its own length, so ends and loop points must come from here and not
    // from the sound.
    return v.paced ? v.paced->frames() : sounds_[size_t(v.sound)].frames();
}

// Points the voice at the piece rendered at `pace`, at the same place in the piece.
bool Mixer::repace(Voice& v, double pace) {
    const Sound& s = sounds_[size_t(v.sound)];
    if (!s.stream) return false;
    auto src = s.stream->at_pace(pace);
    // Nothing in the voice has changed up to here, so a refusal leaves it playing as it was.
    if (!src) return false;
    // Place in the piece, not in the rendering: 10 s into a rendering at pace 2 is second 20 of
    // the piece, which at pace 1 lies at 20 s.
    const double seconds = double(v.pos) * kInvOne / kSampleRate * v.pace;
    // A null paced means the sound's own stream is playing, and frames_of() then uses its length.
    v.paced = src.get() == s.stream.get() ? nullptr : src;
    v.pace = pace;
    v.reader = src->open();
    v.reader->read(0, 1, v.first);
    // The window holds frames of the old rendering; a length of 0 forces stream_frame() to read
    // afresh.
    v.window.clear();
    v.window_at = v.window_len = 0;
    v.pos = int64_t(std::llround(seconds / pace * kSampleRate * double(kOne)));
    if (v.pos >= length_fp(v)) v.ended = true;
    return true;
}

void Mixer::set_pace(double pace) {
    // Written this way round, the test turns away NaN along with zero and negative paces.
    if (!(pace > 0) || pace == pace_) return;
    pace_ = pace;
    // Collected apart, because adding to voices_ inside the loop would invalidate it.
    std::vector<Voice> fading;
    for (auto& v : voices_) {
        if (v.ended || v.releasing || !sounds_[size_t(v.sound)].music || v.pace == pace) continue;
        Voice old = v;  // the old pace fades out as the new one fades in
        if (!repace(v, pace)) continue;
        // The caller's handle stays with the voice at the new pace; the old copy only fades out.
        old.handle = 0;
        release(old, kPaceFadeMs);
        fading.push_back(std::move(old));
        // start() begins at the present value, so the fade is put to 0 first to make it rise from
        // silence.
        v.fade = Ramp{0, 0, 0, 0};
        v.fade.start(1.0, kPaceFadeMs);
    }
    for (auto& f : fading) voices_.push_back(std::move(f));
}

void Mixer::stop(int target) {
    each_target(target, [this](Voice& v) { release(v, kStopFadeMs); });
    // Only voices that had nothing to fade go now; the others stay until finish_block() sees their
    // fade done.
    std::erase_if(voices_, [](const Voice& v) { return v.ended; });
}

void Mixer::stop_all() {
    for (auto& v : voices_) release(v, kStopFadeMs);
    std::erase_if(voices_, [](const Voice& v) { return v.ended; });
}

void Mixer::reset() {
    stop_all();
    for (auto& a : assets_) a = Asset{};
}

void Mixer::pause(int target) {
    each_target(target, [](Voice& v) { v.paused = true; });
}

void Mixer::resume(int target) {
    each_target(target, [](Voice& v) { v.paused = false; });
}

bool Mixer::is_playing(int target) const {
    bool any = false;
    const_cast<Mixer*>(this)->each_target(target, [&](Voice&) { any = true; });
    return any;
}

int Mixer::sound_of(int handle) const {
    const Voice* v = voice(handle);
    return v ? sounds_[size_t(v->sound)].id : -1;
}

bool Mixer::is_paused(int target) const {
    bool any = false;
    const_cast<Mixer*>(this)->each_target(target, [&](Voice& v) { any = any || v.paused; });
    return any;
}

void Mixer::set_gain(int target, double gain, double ms) {
    // Negative and NaN gains become silence; there is no upper bound here.
    if (!(gain >= 0)) gain = 0;
    if (is_handle(target)) {
        if (Voice* v = voice(target)) v->gain.start(gain, ms);
    } else if (int idx = index_of(target); idx >= 0) {
        // A sound's gain multiplies with each voice's own and also holds for voices started later.
        assets_[idx].gain.start(gain, ms);
    }
}

double Mixer::get_gain(int target) const {
    if (is_handle(target)) {
        const Voice* v = voice(target);
        return v ? v->gain.at() : 0.0;
    }
    int idx = index_of(target);
    return idx < 0 ? 0.0 : assets_[idx].gain.at();
}

void Mixer::set_pitch(int target, double pitch) {
    pitch = clamp_pitch(pitch);
    if (is_handle(target)) {
        if (Voice* v = voice(target)) v->pitch = pitch;
    } else if (int idx = index_of(target); idx >= 0) {
        assets_[idx].pitch = pitch;
    }
}

double Mixer::get_pitch(int target) const {
    if (is_handle(target)) {
        const Voice* v = voice(target);
        return v ? v->pitch : 1.0;
    }
    int idx = index_of(target);
    return idx < 0 ? 1.0 : assets_[idx].pitch;
}

double Mixer::get_position(int target) const {
    const Voice* found = nullptr;
    // For a sound's id the last voice visited wins, which is the one started most recently.
    const_cast<Mixer*>(this)->each_target(target, [&](Voice& v) { found = &v; });
    return found ? double(found->pos) * kInvOne / kSampleRate * found->pace : 0.0;
}

void Mixer::set_position(int target, double seconds) {
    if (!(seconds >= 0)) seconds = 0;
    each_target(target, [&](Voice& v) {
        int64_t len = length_fp(v);
        double fp = seconds / v.pace * kSampleRate * double(kOne);
        // Beyond the range of the fixed-point position counts as past the end.
        int64_t pos = fp >= 9.0e18 ? INT64_MAX : int64_t(std::llround(fp));
        if (pos >= len) {
            // A loop wraps: second 25 of a 10 s piece becomes second 5. A voice that does not loop
            // ends instead.
            if (v.loop) pos %= len;
            else v.ended = true;
        }
        v.pos = pos;
    });
    std::erase_if(voices_, [](const Voice& v) { return v.ended; });
}

std::vector<int> Mixer::handles() const {
    std::vector<int> out;
    for (const auto& v : voices_)
        if (!v.ended && !v.releasing) out.push_back(v.handle);
    return out;
}

int64_t Mixer::step_of(const Voice& v) const {
    // Clamped again because the product of two allowed pitches can leave the range.
    double p = clamp_pitch(v.pitch * assets_[v.sound].pitch);
    return int64_t(std::llround(p * double(kOne)));
}

int64_t Mixer::length_fp(const Voice& v) const { return frames_of(v) * kOne; }

// Both render() and advance() must end here, after using the ramps, since render() reads them
// relative to the start of the block. Ramps of paused voices move on too.
void Mixer::finish_block(int frames) {
    for (auto& v : voices_) {
        v.gain.step(frames);
        v.fade.step(frames);
        if (v.releasing && !v.fade.running()) v.ended = true;
    }
    for (auto& a : assets_) a.gain.step(frames);
    std::erase_if(voices_, [](const Voice& v) { return v.ended; });
    elapsed_ += frames;
}

const float* Mixer::stream_frame(Voice& v, const Sound& s, int64_t idx) {
    constexpr int64_t kBlock = 1024;
    if (idx < v.window_at || idx >= v.window_at + v.window_len) {
        // Reads ahead from idx, so forward play refills once a window: at frame 5000 of 5500 it
        // reads the last 500. idx must lie inside the rendering. The pointer holds only until the
        // next call.
        const int64_t n = std::min(kBlock, frames_of(v) - idx);
        v.window.resize(size_t(n * s.channels));
        v.reader->read(idx, int(n), v.window.data());
        v.window_at = idx;
        v.window_len = n;
    }
    return v.window.data() + (idx - v.window_at) * s.channels;
}

void Mixer::render(float* out, int frames) {
    if (frames <= 0) return;
    for (auto& b : bus_buf_) b.assign(size_t(frames) * 2, 0.0f);
    for (auto& v : voices_) {
        if (v.paused || v.ended) continue;
        const Sound& s = sounds_[v.sound];
        float* bus = bus_buf_[s.music ? kMusicBus : kEffectsBus].data();
        const Ramp& ag = assets_[v.sound].gain;
        const int64_t n = frames_of(v), len = n * kOne, step = step_of(v);
        const float* d = s.samples.data();
        const bool stereo = s.channels == 2;
        // With no ramp moving, one gain serves the whole block. A releasing voice ignores the
        // sound's ramp because it uses the held gain.
        const bool flat = !v.gain.running() && !v.fade.running() && (v.releasing || !ag.running());
        auto asset_gain = [&](int i) { return v.releasing ? v.held_asset_gain : ag.at(i); };
        const double flat_gain = v.gain.at() * asset_gain(0) * v.fade.at() * s.level;
        const float zero[2] = {0, 0};
        for (int i = 0; i < frames; ++i) {
            // Blends two neighbouring frames: position 10.25 gives three quarters of frame 10 and
            // one quarter of frame 11.
            int64_t idx = v.pos >> 32;
            double f = double(v.pos & (kOne - 1)) * kInvOne;
            // After the last frame a loop blends towards frame 0, other voices towards silence
            // (-1).
            int64_t nx = idx + 1 < n ? idx + 1 : (v.loop ? 0 : -1);
            double g = flat ? flat_gain : v.gain.at(i) * asset_gain(i) * v.fade.at(i) * s.level;
            if (s.stream) {
                // Copy this frame out before the next one may move the window.
                const float* c = stream_frame(v, s, idx);
                const double l0 = c[0], r0 = stereo ? c[1] : 0.0;
                const float* c1 = nx < 0 ? zero : nx == 0 ? v.first : stream_frame(v, s, nx);
                if (stereo) {
                    double l1 = c1[0], r1 = c1[1];
                    bus[i * 2] += float((l0 + (l1 - l0) * f) * g);
                    bus[i * 2 + 1] += float((r0 + (r1 - r0) * f) * g);
                } else {
                    double b = c1[0];
                    float x = float((l0 + (b - l0) * f) * g);
                    bus[i * 2] += x;
                    bus[i * 2 + 1] += x;
                }
            } else if (stereo) {
                double l0 = d[idx * 2], r0 = d[idx * 2 + 1];
                double l1 = nx >= 0 ? d[nx * 2] : 0.0, r1 = nx >= 0 ? d[nx * 2 + 1] : 0.0;
                bus[i * 2] += float((l0 + (l1 - l0) * f) * g);
                bus[i * 2 + 1] += float((r0 + (r1 - r0) * f) * g);
            } else {
                double a = d[idx], b = nx >= 0 ? d[nx] : 0.0;
                float x = float((a + (b - a) * f) * g);
                bus[i * 2] += x;
                bus[i * 2 + 1] += x;
            }
            v.pos += step;
            if (v.pos >= len) {
                // A remainder and not one subtraction, since a step can be longer than a very
                // short loop; the fraction survives.
                if (v.loop) v.pos %= len;
                else {
                    v.ended = true;
                    break;
                }
            }
        }
    }
    // Volumes are read once, so they hold for the whole block.
    const float gm = float(bus_[kMusicBus] * music_ * master_), ge = float(bus_[kEffectsBus] * sound_ * master_);
    const float* bm = bus_buf_[kMusicBus].data();
    const float* be = bus_buf_[kEffectsBus].data();
    for (int i = 0; i < frames; ++i) {
        double l = bm[i * 2] * gm + be[i * 2] * ge, r = bm[i * 2 + 1] * gm + be[i * 2 + 1] * ge;
        limit(l, r);
        out[i * 2] = float(l);
        out[i * 2 + 1] = float(r);
    }
    finish_block(frames);
}

// One gain for both channels keeps the stereo balance. It drops at once when a peak would pass the
// threshold (a peak of twice the threshold gives 0.5), then the reduction shrinks by kLimitRelease
// each frame. The gain carries over between blocks.
void Mixer::limit(double& l, double& r) {
    const double peak = std::max(std::fabs(l), std::fabs(r));
    if (peak * limit_gain_ > kLimitThreshold) limit_gain_ = kLimitThreshold / peak;
    l = soft_clip(l * limit_gain_);
    r = soft_clip(r * limit_gain_);
    limit_gain_ = 1.0 - (1.0 - limit_gain_) * kLimitRelease;
}

double Mixer::soft_clip(double x) {
    // Rounds off from a knee above the limiter's threshold so nothing can reach the ceiling.
    constexpr double knee = 0.8, room = kCeiling - knee;
    const double a = std::fabs(x);
    if (a <= knee) return x;
    // tanh has slope 1 at zero, so the curve leaves the straight part without a corner.
    return std::copysign(knee + room * std::tanh((a - knee) / room), x);
}

void Mixer::advance(int frames) {
    if (frames <= 0) return;
    for (auto& v : voices_) {
        if (v.paused || v.ended) continue;
        const int64_t len = length_fp(v), step = step_of(v);
        if (v.loop) {
            // Modular sum, exactly what render()'s per-sample wrap arrives at.
            v.pos = int64_t((__int128(v.pos) + __int128(step) * frames) % len);
        } else if (__int128(v.pos) + __int128(step) * frames >= len) {
            v.ended = true;  // render() stops at the first step landing at or past the end
        } else {
            // Cannot overflow: the wide sum above has just been found to lie below len.
            v.pos += step * frames;
        }
    }
    // The release of limit() applied frames times in one go, as if the output had been silent.
    limit_gain_ = 1.0 - (1.0 - limit_gain_) * std::pow(kLimitRelease, double(frames));
    finish_block(frames);
}

} // namespace bw::audio
