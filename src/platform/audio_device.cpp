#include "platform/audio_device.h"

#include <SDL.h>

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
    if (init_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    init_ = false;
}

int AudioDevice::queued_frames() const {
    if (!device_) return 0;
    return int(SDL_GetQueuedAudioSize(device_) / (sizeof(float) * kChannels));
}

void AudioDevice::feed(const std::function<void(float*, int)>& render) {
    if (!device_ || !render) return;
    // A device that went away stops pulling; stop filling rather than grow the queue.
    if (SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING) return;
    const int missing = target_ - queued_frames();
    if (missing <= 0) return;
    buf_.assign(size_t(missing) * kChannels, 0.0f);
    render(buf_.data(), missing);
    SDL_QueueAudio(device_, buf_.data(), Uint32(buf_.size() * sizeof(float)));
}

} // namespace bw::platform
