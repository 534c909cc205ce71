#include "platform/audio_device.h"

#include <SDL.h>

#include <algorithm>

#ifdef __linux__
#include <dlfcn.h>
#endif

namespace bw::platform {

namespace {

#ifdef __linux__
void alsa_quiet(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its own lines on stderr when no card answers; our one-line message is enough.
// SDL loads the same library, so a handler set here holds for its probing too.
void silence_alsa() {
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"))) set(alsa_quiet);
    // Left open on purpose: unloading it would drop the handler.
}
#else
void silence_alsa() {}
#endif

// Scales the first `frames` sample frames from 1 to 0 (`in` false) or from 0 to 1.
void ramp(float* buf, int frames, bool in) {
    for (int i = 0; i < frames; ++i) {
        const float g = float(i + 1) / float(frames + 1);
        const float k = in ? g : 1.0f - g;
        for (int ch = 0; ch < AudioDevice::kChannels; ++ch) buf[size_t(i) * AudioDevice::kChannels + ch] *= k;
    }
}

} // namespace

AudioDevice::~AudioDevice() { close(); }

bool AudioDevice::open(std::string* err) {
    close();
    silence_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (err) *err = std::string("no audio device: ") + SDL_GetError();
        return false;
    }
    init_ = true;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = 1024;  // about 21 ms per device pull, well under the queued three frames
    want.callback = nullptr;  // push mode: SDL_QueueAudio from the main thread
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts if the hardware differs, so the mixer always sees 48 kHz stereo.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        if (err) *err = std::string("no audio device: ") + SDL_GetError();
        close();
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioDevice::close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    recent_.clear();
    taken_.clear();
    holding_ = false;
    if (init_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    init_ = false;
}

int AudioDevice::queued_frames() const {
    if (!device_) return 0;
    return int(SDL_GetQueuedAudioSize(device_) / (sizeof(float) * kChannels));
}

void AudioDevice::feed(const std::function<void(float*, int)>& render) {
    if (!device_ || !render || holding_) return;
    // A device that went away stops pulling; stop filling rather than grow the queue.
    if (SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING) return;
    const int missing = target_ - queued_frames();
    if (missing <= 0) return;
    buf_.assign(size_t(missing) * kChannels, 0.0f);
    render(buf_.data(), missing);
    SDL_QueueAudio(device_, buf_.data(), Uint32(buf_.size() * sizeof(float)));
    recent_.insert(recent_.end(), buf_.begin(), buf_.end());
    const size_t keep = size_t(target_) * 2 * kChannels;
    if (recent_.size() > keep) recent_.erase(recent_.begin(), recent_.end() - std::ptrdiff_t(keep));
}

void AudioDevice::hold() {
    if (!device_ || holding_) return;
    holding_ = true;
    // Nothing may be pulled between measuring the queue and emptying it.
    SDL_LockAudioDevice(device_);
    const size_t unheard = std::min(recent_.size(), size_t(queued_frames()) * kChannels);
    SDL_ClearQueuedAudio(device_);
    SDL_UnlockAudioDevice(device_);
    taken_.assign(recent_.end() - std::ptrdiff_t(unheard), recent_.end());
    recent_.clear();
    const int frames = int(taken_.size() / kChannels), n = std::min(frames, kRampFrames);
    std::vector<float> out(taken_.begin(), taken_.begin() + std::ptrdiff_t(size_t(n) * kChannels));
    ramp(out.data(), n, false);
    if (!out.empty()) SDL_QueueAudio(device_, out.data(), Uint32(out.size() * sizeof(float)));
}

void AudioDevice::resume() {
    if (!device_ || !holding_) return;
    holding_ = false;
    const int frames = int(taken_.size() / kChannels);
    ramp(taken_.data(), std::min(frames, kRampFrames), true);
    if (!taken_.empty()) SDL_QueueAudio(device_, taken_.data(), Uint32(taken_.size() * sizeof(float)));
    recent_ = std::move(taken_);
    taken_.clear();
}

} // namespace bw::platform
