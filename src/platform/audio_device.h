#pragma once
// The sound card: 48 kHz stereo float, fed from the main thread (SDL's queue, no callback),
// so the mixer never runs on another thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bw::platform {

class AudioDevice {
public:
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;

    AudioDevice() = default;
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // False with a message when there is no usable device; the game then runs silent.
    bool open(std::string* err = nullptr);
    void close();
    bool is_open() const { return device_ != 0; }

    // Once per game frame: tops the queue up to the target, asking `render` for the
    // missing sample frames (interleaved left/right floats, `frames` pairs).
    void feed(const std::function<void(float* out, int frames)>& render);

    // Sample frames kept queued; 2400 (three game frames) by default.
    void set_target_frames(int frames) { target_ = frames > 0 ? frames : 1; }
    int target_frames() const { return target_; }
    // Sample frames waiting in the queue now.
    int queued_frames() const;

    // The game paused: what is queued but not yet heard is taken back and fades out over a few
    // milliseconds instead of stopping dead (which clicks). `resume` fades it back in where it
    // left off, before anything new. Both do nothing when already in that state.
    void hold();
    void resume();
    bool held() const { return holding_; }
    static constexpr int kRampFrames = 480;  // 10 ms

private:
    uint32_t device_ = 0;
    bool init_ = false;
    int target_ = 2400;
    std::vector<float> buf_;
    std::vector<float> recent_;  // the last samples queued, interleaved; the unheard ones are its tail
    std::vector<float> taken_;   // what hold took back
    bool holding_ = false;
};

} // namespace bw::platform
