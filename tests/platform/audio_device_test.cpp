// The sound card's pause: what was queued fades out and back in, so a pause makes no click.
// Runs on SDL's disk audio driver, which writes what the card would play to a file.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio_device.h"

TEST(AudioDevice, HoldAndResumeFadeInsteadOfCutting) {
    // Named by process: the suite may run this case twice at once (alone and in the shuffled run).
    const std::string out = testing::TempDir() + "bw_audio_hold_" + std::to_string(::getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    bw::platform::AudioDevice dev;
    std::string err;
    if (!dev.open(&err)) GTEST_SKIP() << "no disk audio driver: " << err;
    // A deep queue: a busy machine that is late to feed must not starve the card (that clicks too).
    dev.set_target_frames(48000 / 2);
    // A loud 440 Hz tone: its largest step between two samples is 2 pi 440 / 48000 * 0.8 = 0.046.
    long long n = 0;
    auto tone = [&n](float* buf, int frames) {
        for (int i = 0; i < frames; ++i, ++n) {
            const float v = 0.8f * float(std::sin(2 * M_PI * 440.0 * double(n) / 48000.0));
            buf[2 * i] = buf[2 * i + 1] = v;
        }
    };
    auto play = [&](int ms) {
        for (int t = 0; t < ms; t += 16) {
            dev.feed(tone);
            SDL_Delay(16);
        }
    };
    play(300);
    dev.hold();
    EXPECT_TRUE(dev.held());
    play(200);  // feeding does nothing while held
    dev.resume();
    play(300);
    dev.close();

    std::ifstream in(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(out.c_str());
    std::vector<float> s(bytes.size() / sizeof(float));
    std::memcpy(s.data(), bytes.data(), s.size() * sizeof(float));
    ASSERT_GT(s.size(), 2u * 48000 / 2);
    double worst = 0;
    size_t silent = 0;
    for (size_t i = 2; i < s.size(); i += 2) {
        worst = std::max(worst, double(std::fabs(s[i] - s[i - 2])));
        if (s[i] == 0) ++silent;
    }
    EXPECT_LT(worst, 0.06) << "a step of " << worst << " is a click";
    EXPECT_GT(silent, 48000u / 20) << "the pause was not heard as silence";
}
