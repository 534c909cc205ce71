#pragma once
// The game-over screen: the soul cracks where it died, shatters into shards, and the closing
// text is typed under the rising title. The room has no exit; the restart key leaves it.
#include <memory>
#include <string>

#include "gfx/particles.h"
#include "runtime/object.h"

class gameover : public bw::Instance {
public:
    double tmd = 0;   // 0..1: the title's fade-in and rise
    double hint = 0;  // 0..1: the restart key's hint fading in, a while after the closing text

    void on_create() override;
    void on_alarm(int timer) override;
    void on_draw() override;
    void on_draw_gui() override;
};

// One piece of the broken soul; it trails red smoke until it leaves the room.
class gameover_shard : public bw::Instance {
public:
    void on_create() override;
    void on_end_step() override;
    void on_outside_room() override;
    void on_draw() override;
};

// Holds the shards' trail particles and draws them behind the shards.
class gameover_trail : public bw::Instance {
public:
    bw::gfx::ParticleSystem system;

    void on_create() override;
    void on_step() override;
    void on_draw() override;
};

// Frames from the closing text's start to the restart hint's.
inline constexpr int kGameoverHintDelay = 300;

// The closing text typed on the game-over screen, without the typer prefix.
std::string Gameover_Text();
