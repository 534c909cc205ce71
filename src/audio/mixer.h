#pragma once
// The mixer: a bank of sound assets and the instances playing from it, mixed to 48 kHz
// interleaved stereo float. Single-threaded: the platform layer calls render() (or, headless,
// advance()) from the main loop, so every state change happens in sample time.
//
// Numbers: sound asset ids are small (0 .. kFirstHandle-1); instance handles start at
// kFirstHandle and are never reused, so any call taking "a handle or an asset" can tell them apart.
// A call on an asset acts on the asset itself (gain, pitch) or on all its instances
// (stop, pause, resume, is_playing, is_paused, set_position).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bw::audio {

constexpr int kSampleRate = 48000;
constexpr int kFirstHandle = 200000;

// A sound made while it plays (music): every voice reads through a reader of its own, so
// nothing longer than a block is ever held in memory.
class StreamReader {
public:
    virtual ~StreamReader() = default;
    // Writes frames [pos, pos + n) interleaved; pos + n is within the sound. Reading on from
    // where the last read ended is cheap; any other position is a seek, exact to the sample.
    virtual void read(int64_t pos, int n, float* out) = 0;
};

class StreamSource {
public:
    virtual ~StreamSource() = default;
    virtual int channels() const = 0;
    virtual int64_t frames() const = 0;
    virtual std::unique_ptr<StreamReader> open() const = 0;
    // Integrated loudness (LUFS) of the whole sound, and how far its own text moves it.
    virtual double loudness() const = 0;
    virtual double level_db() const { return 0; }
    // The same sound played `pace` times as fast at the same pitch (a score rendered at another
    // tempo), or null when the sound cannot be.
    virtual std::shared_ptr<const StreamSource> at_pace(double) const { return nullptr; }
};

struct Sound;

// A sound whose samples are still being made beside the game (on a worker). The mixer takes
// them in where the sound is first needed; make() hands them over at once when they are ready
// and otherwise makes them on the calling thread, so a sound is never late and never differs.
class SoundMaker {
public:
    virtual ~SoundMaker() = default;
    // The finished sound: samples, channels and level. Safe beside the workers; called once.
    virtual Sound make() = 0;
};

struct Sound {
    std::string name;
    int id = -1;
    int channels = 1;            // 1 = mono, 2 = stereo (interleaved L, R)
    std::vector<float> samples;  // PCM at kSampleRate
    bool music = false;          // heard on the music bus, else on the effects bus
    double level = 1.0;          // the sound's own mixing level (set against the others when loaded)
    std::shared_ptr<const StreamSource> stream;  // instead of samples, for streamed sounds
    std::shared_ptr<SoundMaker> maker;           // samples still being made (the rest is known)

    int64_t frames() const {
        if (stream) return stream->frames();
        return channels > 0 ? int64_t(samples.size()) / channels : 0;
    }
    double seconds() const { return double(frames()) / kSampleRate; }
};

// A value moving linearly to a target over a whole number of sample frames.
struct Ramp {
    double from = 1.0, to = 1.0;
    int64_t total = 0, done = 0;

    // The value `ahead` frames from now; exactly `to` once the ramp's frames have all passed.
    double at(int64_t ahead = 0) const {
        int64_t d = done + ahead;
        if (d >= total) return to;
        return from + (to - from) * (double(d) / double(total));
    }
    bool running() const { return done < total; }
    void start(double target, double ms);
    void step(int64_t frames) { done = done + frames > total ? total : done + frames; }
};

class Mixer {
public:
    explicit Mixer(int max_voices = 48);

    // ---- bank ----
    // Registers a sound (48 kHz, 1 or 2 channels). An id of -1 takes the next free id. A sound
    // with the same name is replaced (keeping its id; its instances stop). Returns the id,
    // or -1 when the sound is unusable (bad channel count, id taken by another name, id out of range).
    // A sound with a maker is checked when its samples are taken in.
    int add_sound(Sound s);
    // The sound, its samples taken in (made here if they are not ready yet).
    const Sound* sound(int id) const;
    const Sound* sound(std::string_view name) const;
    int sound_id(std::string_view name) const;  // -1 when unknown
    int sound_count() const { return int(sounds_.size()); }
    // Takes in every sound still being made: where frames run back to back there is no idle
    // time for the workers, and a first play must cost a frame no more than any other.
    void finish_sounds();
    int sounds_being_made() const;

    static bool is_handle(int n) { return n >= kFirstHandle; }

    // ---- instances ----
    // Starts an instance; returns its handle, or -1 for an unknown/empty sound or when every
    // voice is busy with higher priority. At the voice limit the lowest-priority instance
    // (the oldest among equals) gives way if its priority is not above the new one's.
    int play(int sound, int priority = 0, bool loop = false);
    // A sound effect as the game starts one: a second start of the same sound within one frame,
    // or while its newest copy is younger than kRetriggerMs, is that same voice (contact that
    // repeats every frame would otherwise be a buzz of attacks), and a sound keeps at most
    // kMaxCopies live copies (the oldest fades out to make room).
    static constexpr int kMaxCopies = 3;
    static constexpr double kRetriggerMs = 80.0;
    // A copy started while another is still young (a hit that follows a hit) is played softer,
    // so a run of hits is felt as one blow and a flutter, not as a wall of attacks.
    static constexpr double kRepeatMs = 300.0, kRepeatGain = 0.4;
    int play_effect(int sound, int priority = 0, bool loop = false);
    // Stopping fades the voice out over kStopFadeMs, so nothing ends with a click; it counts
    // as stopped at once for every query.
    static constexpr double kStopFadeMs = 6.0;
    void stop(int target);
    void stop_all();
    // What a restart asks: every voice fades out, and every sound's gain and pitch are back at 1.
    void reset();
    void pause(int target);
    void resume(int target);
    // A paused instance counts as playing. For an asset: any instance / any paused instance.
    bool is_playing(int target) const;
    int sound_of(int handle) const;  // the sound a live instance plays; -1 for none
    bool is_paused(int target) const;

    // Gain >= 0, reached linearly over `ms` of sample time (0 = at once; ramps run on while
    // paused, as a fade is a span of time, not of sound). Heard gain is
    // asset gain x instance gain. get_gain returns the current (mid-ramp) value; 0 if unknown.
    void set_gain(int target, double gain, double ms = 0);
    double get_gain(int target) const;
    // Playback rate (1 = as recorded), immediate; asset pitch multiplies instance pitch.
    // Clamped to [kMinPitch, kMaxPitch]. get_pitch of an unknown target is 1.
    static constexpr double kMinPitch = 1.0 / 64, kMaxPitch = 16.0;
    void set_pitch(int target, double pitch);
    double get_pitch(int target) const;
    // Track position in seconds of the sound's own time. For an asset, get reads its newest
    // instance and set moves all of them. Setting at or past the end wraps a looping instance
    // and ends a one-shot one.
    double get_position(int target) const;
    void set_position(int target, double seconds);

    // The two buses every voice is summed on (by Sound::music), each with a fixed mixing gain
    // under the player's volume, then the master gain and the limiter.
    enum Bus { kMusicBus = 0, kEffectsBus = 1 };
    static constexpr double kDefaultBusGain[2] = {0.5, 0.5};
    void set_bus_gain(int bus, double g) { if (bus == kMusicBus || bus == kEffectsBus) bus_[bus] = g < 0 ? 0 : g; }
    double bus_gain(int bus) const { return bus == kMusicBus || bus == kEffectsBus ? bus_[bus] : 0.0; }
    // The master limiter: transparent up to kLimitThreshold; louder peaks are turned down
    // (instant attack, smooth release) and what still overshoots is rounded off below kCeiling,
    // so the output never reaches full scale.
    static constexpr double kLimitThreshold = 0.71, kCeiling = 0.94;

    // Master gain applied to the output (not ramped).
    void set_master_gain(double g) { master_ = g < 0 ? 0 : g; }
    double master_gain() const { return master_; }

    // The player's two volumes: every music asset is heard times the music gain, every other
    // sound times the sound gain (not ramped; 1 changes nothing).
    void set_music_gain(double g) { music_ = g < 0 ? 0 : g; }
    double music_gain() const { return music_; }
    void set_sound_gain(double g) { sound_ = g < 0 ? 0 : g; }
    double sound_gain() const { return sound_; }

    // Game time per second of sound: below 1 when the game runs slower than 60 frames a second
    // in real time. Music that follows a timeline (a one-shot score) then plays at that pace,
    // at its own pitch, so the track stays in step with the frames; its positions stay in the
    // piece's own seconds. A change crossfades over kPaceFadeMs. Headless runs keep 1.
    static constexpr double kPaceFadeMs = 12.0;
    void set_pace(double pace);
    double pace() const { return pace_; }

    int voice_count() const { return live_voices(); }  // voices still fading out not counted
    int max_voices() const { return max_voices_; }
    std::vector<int> handles() const;

    // Mixes `frames` stereo frames into `out` (overwriting it, limited below full scale) and moves
    // time on. advance() makes exactly the same state changes without producing output.
    void render(float* out, int frames);
    void advance(int frames);
    int64_t frames_elapsed() const { return elapsed_; }

private:
    struct Asset {
        Ramp gain;
        double pitch = 1.0;
    };
    struct Voice {
        int handle = 0;
        int sound = 0;  // index into sounds_
        int priority = 0;
        bool loop = false, paused = false, ended = false;
        int64_t pos = 0;  // 32.32 fixed-point frame position: bulk and per-sample stepping agree exactly
        double pitch = 1.0;
        Ramp gain;
        // Streamed sounds: the reader and a window of frames read from it.
        std::shared_ptr<StreamReader> reader;
        std::vector<float> window;
        int64_t window_at = 0, window_len = 0;
        float first[2] = {0, 0};  // frame 0, which a looping voice interpolates towards at its end
        int64_t started = 0;      // mixer time of the start
        // Music at another pace reads the piece rendered at that pace (pos counts its frames).
        std::shared_ptr<const StreamSource> paced;
        double pace = 1.0;
        // A stopped voice fades out on its own: the sound's gain is taken as it stood.
        bool releasing = false;
        double held_asset_gain = 1.0;
        Ramp fade;
    };
    void release(Voice& v, double ms);
    bool repace(Voice& v, double pace);
    int64_t frames_of(const Voice& v) const;
    void limit(double& l, double& r);
    static double soft_clip(double x);
    // Per-sample recovery of the limiter's gain: a time constant of about 80 ms.
    static constexpr double kLimitRelease = 0.99973961;
    int live_voices() const;
    const float* stream_frame(Voice& v, const Sound& s, int64_t idx);

    Voice* voice(int handle);
    const Voice* voice(int handle) const;
    int index_of(int id) const;
    const Sound& ready(int idx) const;
    int64_t step_of(const Voice& v) const;
    int64_t length_fp(const Voice& v) const;
    template <class F> void each_target(int target, F&& f);
    void finish_block(int frames);

    int max_voices_;
    mutable std::vector<Sound> sounds_;  // mutable: a sound being made is taken in when first looked at
    std::vector<Asset> assets_;
    std::unordered_map<std::string, int> by_name_;
    std::unordered_map<int, int> by_id_;
    int next_id_ = 0;
    std::vector<Voice> voices_;  // in start order
    int next_handle_ = kFirstHandle;
    double master_ = 1.0;
    double music_ = 1.0, sound_ = 1.0;
    double bus_[2] = {kDefaultBusGain[0], kDefaultBusGain[1]};
    double limit_gain_ = 1.0;
    double pace_ = 1.0;
    std::vector<float> bus_buf_[2];
    int64_t elapsed_ = 0;
};

} // namespace bw::audio
